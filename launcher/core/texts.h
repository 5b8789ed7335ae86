#pragma once
// The words the launcher shows its user (captions, titles, messages), as
// English sources that the front end puts into the user's language: Qt's
// translator on Linux, on Windows the table made from the same .ts files.
// Command-line output stays English and does not come through here.
#include <string>

// Marks a text for lupdate (given `-tr-function-alias
// QT_TRANSLATE_NOOP+=NV_TEXT`): its context and its English source.
#define NV_TEXT(context, source) \
  ::nv::launcher::Text { context, source }

namespace nv::launcher {

struct Text {
  const char* context;
  const char* source;
};

// What the front end looks a text up with; it returns the translation, or
// the source when it has none.
using Translator = std::string (*)(const char* context, const char* source);
void SetTranslator(Translator translator);

// The text in the user's language (UTF-8).
std::string Translate(const Text& text);

// pattern with each "%1" replaced by value (value itself is not scanned).
std::string Arg(const std::string& pattern, const std::string& value);

// The texts of the launcher itself; the dialog's are in
// launcher/dialog/core/dialog_texts.h.
namespace texts {
//: Message box when the renderer program is missing; %1 is its file name.
inline constexpr Text kRendererMissing = NV_TEXT("LauncherMain",
                                                 "%1 was not found in the same folder!");
}  // namespace texts

}  // namespace nv::launcher
