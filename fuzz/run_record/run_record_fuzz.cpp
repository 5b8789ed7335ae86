// libFuzzer target: the texts of a run's note and of stop.stamp ("PID TICKS
// BOOT-ID\n") and the notes' file names ("run-PID.pid"), as --stop and every
// run read them from a folder anybody with the user's rights can write.
// Beyond not crashing: a text is taken only with a pid in range and a boot
// id of printable characters, and what it gives is written back and read
// again unchanged; a name gives a pid only when it is that pid's own name.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "launcher/linux/run_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string name = in.ConsumeRandomLengthString(64);
  const std::string text = in.ConsumeRemainingBytesAsString();

  using namespace nv::launcher;
  ProcessStamp stamp;
  if (ParseStamp(text, &stamp)) {
    CHECK(stamp.pid > 0 && stamp.pid <= 0x3fffffff);
    CHECK(!stamp.bootId.empty());
    for (char c : stamp.bootId) CHECK(c >= '!' && c <= '~');
    ProcessStamp again;
    CHECK(ParseStamp(StampText(stamp), &again));
    CHECK(again.pid == stamp.pid && again.startTicks == stamp.startTicks &&
          again.bootId == stamp.bootId);
    CHECK(text.back() == '\n' && text.find('\n') == text.size() - 1);
  }

  const pid_t pid = RunRecordPid(name);
  if (pid != 0) {
    CHECK(pid > 0);
    CHECK(RunRecordName(pid) == name);
  }
  if (stamp.pid > 0) CHECK(RunRecordPid(RunRecordName(stamp.pid)) == stamp.pid);
  return 0;
}
