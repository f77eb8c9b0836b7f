/*
 * Turns an attribute value into its letters and an exclusion flag by a linear search of a constant
 * table.
 */
#include "engine/attribute_rule.h"

namespace merlox {
namespace {

struct AttributeRow {
  int attribute;
  const char* attrText;
  bool excluded;
};

// A row is excluded exactly when its value contains 2 (H) or 4 (S).
static const AttributeRow kAttributeRules[] = {
    {0, "", false},      {1, "R", false},    {2, "H", true},     {3, "RH", true},
    {4, "S", true},      {5, "RS", true},    {6, "HS", true},    {7, "RHS", true},
    {32, "A", false},    {33, "RA", false},  {34, "HA", true},   {35, "RHA", true},
    {36, "SA", true},    {37, "RSA", true},  {38, "HSA", true},  {39, "RHSA", true},
};

}  // namespace

AttributeRule LookUpAttribute(int attribute) {
  // Drops other bits so the lookup can match: 49 becomes 33, giving "RA", not excluded.
  const int bits = attribute & 0x27;
  for (const AttributeRow& row : kAttributeRules) {
    if (row.attribute == bits) return {row.attrText, row.excluded};
  }
  return {"", false};  // not reached: the table holds every combination of the four bits
}

}  // namespace merlox
