#pragma once
// The translations of the .ts files as a table made at build time: what
// Windows shows its user (it has no Qt translator), and what the tests of
// the texts without Qt compare against.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nv::launcher::translations {

struct TableEntry {
  const char* language;  // as in the file's name: "ja", "zh_CN"
  const char* context;
  const char* source;
  const char* translation;
};
extern const TableEntry kTableEntries[];
extern const size_t kTableEntryCount;

// The table's language for a locale name ("de_AT", "ja-JP", "zh_CN"):
// the name itself, else its language part, as Qt's translator looks for
// files; empty when the table has neither (English, the sources, then).
std::string TableLanguage(std::string_view locale);

// The translation, or nullptr when the language has none.
const char* TableLookup(std::string_view language, std::string_view context,
                        std::string_view source);

std::vector<std::string> TableLanguages();

// A translator (launcher/core/texts.h) that answers from the table in the
// language given to UseTableLanguage.
void UseTableLanguage(const std::string& language);
// The language given last; empty for English.
const std::string& TableLanguageInUse();

}  // namespace nv::launcher::translations
