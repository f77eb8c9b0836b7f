#ifndef MERLOX_ENGINE_ATTRIBUTE_RULE_H_
#define MERLOX_ENGINE_ATTRIBUTE_RULE_H_

#include <string>

namespace merlox {

// What a listed file's attribute byte means to the copy run.
struct AttributeRule {
  std::string attrText;  // the letters shown after "Attribute:" and logged: R, H, S, A
  bool excluded;         // hidden or system: skipped unless includeAllFiles
};

// The rule for an attribute byte made of read-only (1), hidden (2), system (4) and
// archive (32). Other bits (directory, volume label) never reach a listing and are
// ignored.
AttributeRule LookUpAttribute(int attribute);

}  // namespace merlox

#endif  // MERLOX_ENGINE_ATTRIBUTE_RULE_H_
