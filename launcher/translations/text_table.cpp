#include "launcher/translations/text_table.h"

#include <algorithm>

#include "launcher/core/texts.h"

namespace nv::launcher::translations {

namespace {

std::string g_language;

std::string TableTranslate(const char* context, const char* source) {
  const char* found = TableLookup(g_language, context, source);
  return found ? found : source;
}

}  // namespace

std::vector<std::string> TableLanguages() {
  std::vector<std::string> out;
  for (size_t i = 0; i < kTableEntryCount; ++i)
    if (std::find(out.begin(), out.end(), kTableEntries[i].language) == out.end())
      out.push_back(kTableEntries[i].language);
  return out;
}

std::string TableLanguage(std::string_view locale) {
  std::string name(locale.substr(0, locale.find_first_of(".@")));
  std::replace(name.begin(), name.end(), '-', '_');
  const std::vector<std::string> have = TableLanguages();
  for (std::string candidate = name; !candidate.empty();) {
    if (std::find(have.begin(), have.end(), candidate) != have.end()) return candidate;
    const size_t cut = candidate.rfind('_');
    if (cut == std::string::npos) break;
    candidate.resize(cut);
  }
  return {};
}

const char* TableLookup(std::string_view language, std::string_view context,
                        std::string_view source) {
  for (size_t i = 0; i < kTableEntryCount; ++i) {
    const TableEntry& e = kTableEntries[i];
    if (e.language == language && e.context == context && e.source == source) return e.translation;
  }
  return nullptr;
}

void UseTableLanguage(const std::string& language) {
  g_language = language;
  SetTranslator(language.empty() ? nullptr : &TableTranslate);
}

const std::string& TableLanguageInUse() { return g_language; }

}  // namespace nv::launcher::translations
