/*
 * Looks texts up through one process-wide translator, falling back to the English source while
 * none is set, and fills in placeholders.
 */
#include "launcher/core/texts.h"

namespace nv::launcher {

namespace {
Translator g_translator = nullptr;
}  // namespace

void SetTranslator(Translator translator) { g_translator = translator; }

std::string Translate(const Text& text) {
  if (g_translator) return g_translator(text.context, text.source);
  return text.source;
}

std::string Arg(const std::string& pattern, const std::string& value) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // At the last byte compare sees one character, so a trailing '%' is copied.
    if (pattern.compare(i, 2, "%1") == 0) {
      out += value;
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

}  // namespace nv::launcher
