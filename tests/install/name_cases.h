#pragma once
// Stored entry names that must be refused, shared by the name tests and the extraction tests.
#include <ostream>
#include <string>
#include <vector>

namespace ziptest {

struct NameCase {
  std::string label;  // test name part
  std::string raw;    // stored bytes
  bool utf8 = false;
};

// Names refused in any code page.
const std::vector<NameCase>& RefusedNames();
// Names refused in code page 936 because of their characters or bytes there.
const std::vector<NameCase>& RefusedNamesIn936();

std::string NameCaseLabel(const NameCase& name);
void PrintTo(const NameCase& name, std::ostream* out);

}  // namespace ziptest
