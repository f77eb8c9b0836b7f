/*
 * Checks LookUpAttribute against a table of all sixteen combinations of its four bits.
 */
#include "engine/attribute_rule.h"

#include <gtest/gtest.h>

namespace merlox {
namespace {

TEST(AttributeRuleTest, LettersAndExclusion) {
  struct Case {
    int attribute;
    const char* attrText;
    bool excluded;
  };
  // Letters keep the order R, H, S, A: 38 is 32 + 4 + 2, giving "HSA", excluded because bit 2 or 4
  // is set.
  const Case cases[] = {
      {0, "", false},     {1, "R", false},   {2, "H", true},    {3, "RH", true},
      {4, "S", true},     {5, "RS", true},   {6, "HS", true},   {7, "RHS", true},
      {32, "A", false},   {33, "RA", false}, {34, "HA", true},  {35, "RHA", true},
      {36, "SA", true},   {37, "RSA", true}, {38, "HSA", true}, {39, "RHSA", true},
  };
  for (const Case& c : cases) {
    const AttributeRule rule = LookUpAttribute(c.attribute);
    // The streamed attribute tells which row failed, as the loop continues.
    EXPECT_EQ(rule.attrText, c.attrText) << c.attribute;
    EXPECT_EQ(rule.excluded, c.excluded) << c.attribute;
  }
}

}  // namespace
}  // namespace merlox
