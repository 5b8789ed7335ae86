#include "launcher/command_line.h"

#include "launcher/forms_rt.h"

namespace nv::launcher {

QString CommandText(const QStringList& args) { return args.join(u' '); }

QString ModeLetter(const QString& command) {
  if (command.size() < 2) return QString();
  return command.mid(1, 1).toUpper();
}

Mode ModeFor(const QString& command) {
  const QString letter = ModeLetter(command);
  if (letter == u"P") return Mode::Preview;
  if (letter == u"C") return Mode::Configure;
  if (letter == u"S") return Mode::RunHidePointer;
  if (command.isEmpty()) return Mode::Run;
  return Mode::End;
}

uint32_t HostWindowNumber(const QString& command) {
  // A conversion that does not fit leaves the number at 0.
  auto n = rt::CLng(rt::Val(command.mid(3)));
  return n ? static_cast<uint32_t>(*n) : 0;
}

}  // namespace nv::launcher
