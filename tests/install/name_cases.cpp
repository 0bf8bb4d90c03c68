/*
 * Holds two tables of stored entry names as raw bytes, each with a label for test output and a
 * flag that marks the bytes as UTF-8. A table is built on the first call to its function and
 * handed out by const reference, so callers share one copy that stays valid while the program
 * runs.
 */
#include "install/name_cases.h"

namespace ziptest {

// Entries without a third value keep utf8 false. ZeroByte passes its length, 7 + 1 + 4 = 12,
// because a plain literal would end at the zero. TooLong comes to 509 + 4 = 513 bytes. The
// Utf8Overlong literal is split in two since the e of evil.rb would otherwise be read as one more
// hex digit of the escape.
const std::vector<NameCase>& RefusedNames() {
  static const std::vector<NameCase> names = {
      {"Empty", ""},
      {"SlashOnly", "/"},
      {"BackslashOnly", "\\"},
      {"LeadingSlash", "/evil.rb"},
      {"LeadingBackslash", "\\evil.rb"},
      {"DriveRelative", "C:evil.rb"},
      {"DriveAbsolute", "c:/windows/evil.rb"},
      {"ColonInside", "a:b.rb"},
      {"AlternateStream", "x.rb:stream"},
      {"ParentFirst", "../evil.rb"},
      {"ParentBackslash", "..\\evil.rb"},
      {"ParentDeep", "a/../../evil.rb"},
      {"ParentInside", "a/../b.rb"},
      {"ParentLast", "a/.."},
      {"ParentAlone", ".."},
      {"ParentFolder", "../"},
      {"LongPrefix", "\\\\?\\C:\\evil.rb"},
      {"LongPrefixSlashes", "//?/C:/evil.rb"},
      {"DevicePrefix", "\\\\.\\C:\\evil.rb"},
      {"DevicePrefixSlashes", "//./nul"},
      {"Unc", "\\\\server\\share\\evil.rb"},
      {"UncSlashes", "//server/share/evil.rb"},
      {"EmptyPart", "a//b.rb"},
      {"EmptyPartBackslashes", "a\\\\b.rb"},
      {"EmptyLastFolderPart", "a//"},
      {"DotFirst", "./x.rb"},
      {"DotInside", "a/./b.rb"},
      {"DotAlone", "."},
      {"ThreeDots", "..."},
      {"ThreeDotsPart", ".../x.rb"},
      {"ParentWithSpace", ".. /x.rb"},
      {"ParentWithSpaceInside", "a/.. /x.rb"},
      {"DotsAndSpaces", "a/. . /b.rb"},
      {"SpacePart", " /x.rb"},
      {"Con", "CON"},
      {"ConExtension", "con.rb"},
      {"ConSpaceExtension", "Con .rb"},
      {"ConTrailingSpace", "con "},
      {"NulFolder", "a/nul/b.rb"},
      {"NulTwoExtensions", "NUL.tar.gz"},
      {"Prn", "prn.txt"},
      {"Aux", "aux"},
      {"Com0", "COM0"},
      {"Com1", "COM1"},
      {"Com9Extension", "com9.rb"},
      {"Com1SpaceExtension", "com1 .rb"},
      {"Lpt1", "LPT1"},
      {"Lpt9Extension", "lpt9.txt"},
      {"ConIn", "CONIN$"},
      {"ConOutExtension", "conout$.rb"},
      {"ControlCharacter", "a\x01.rb"},
      {"ControlUnitSeparator", "\x1f.rb"},
      {"Tab", "a\tb.rb"},
      {"LessThan", "a<b.rb"},
      {"GreaterThan", "a>b.rb"},
      {"Quote", "a\"b.rb"},
      {"Pipe", "a|b.rb"},
      {"Question", "a?b.rb"},
      {"Star", "a*b.rb"},
      {"ZeroByte", std::string("evil.rb\0.txt", 12)},
      {"TooLong", std::string(509, 'a') + ".rbx"},
      {"Utf8Overlong", "\xc0\xaf" "evil.rb", true},
      {"Utf8Surrogate", "\xed\xa0\x80.rb", true},
      {"Utf8Invalid", "\xff.rb", true},
  };
  return names;
}

// The bytes of AnsiUndefinedByte also stand in RefusedNames as Utf8Invalid; only the flag differs,
// so the pair covers both ways of reading them.
const std::vector<NameCase>& RefusedNamesIn936() {
  static const std::vector<NameCase> names = {
      {"Utf8Thai", "\xe0\xb8\x81.rb", true},
      {"Utf8Emoji", "\xf0\x9f\x98\x80.rb", true},
      {"Utf8Superscript", "COM\xc2\xb9.rb", true},
      {"AnsiLeadByteAlone", "x\x81", false},
      {"AnsiUndefinedByte", "\xff.rb", false},
  };
  return names;
}

// GoogleTest accepts only letters, digits and underscores in a parameterized test's name, so
// labels must keep to those and be unique within a table.
std::string NameCaseLabel(const NameCase& name) { return name.label; }

// Prints the label and not raw, which may hold control characters or a zero byte.
void PrintTo(const NameCase& name, std::ostream* out) { *out << name.label; }

}  // namespace ziptest
