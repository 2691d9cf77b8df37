/*
 * Runs the templated reader for a receiver known only by its virtual interface, through an adapter
 * that forwards each event.
 */
#include "report/listreader.h"

namespace cr {

namespace {

// Any receiver, as the reader's kind: a virtual call per event.
class AnyReceiver final : public ClosureReceiver {
 public:
  explicit AnyReceiver(ClosureReceiver& to) : to_(to) {}
  void Category(std::string_view category) override { to_.Category(category); }
  // The overload the reader calls; the line-break flag is dropped, so a break arrives as a bare
  // LF.
  void Category(SlackView category, bool) { to_.Category(category); }
  void Closure(const cr::Closure& closure) override { to_.Closure(closure); }
  void Note(std::uint64_t line, std::string_view text) override { to_.Note(line, text); }
  // Never ends the reading early: ClosureReceiver has no stop signal to pass on here.
  bool Stopped() const { return false; }

 private:
  ClosureReceiver& to_;
};

}  // namespace

ClosureReading ReadClosureList(LineReader& input, const CodePage& page, ClosureReceiver& receiver) {
  AnyReceiver any(receiver);
  ClosureReading reading;
  reading.tally.closures = page.IsDoubleByte()
                               ? ReadClosureLines<true>(input, page, any, receiver, reading.tally.unusable)
                               : ReadClosureLines<false>(input, page, any, receiver, reading.tally.unusable);
  // After a failed read the tally still covers the records before it.
  reading.read = !input.Failed();
  return reading;
}

}  // namespace cr
