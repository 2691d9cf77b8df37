// What a reading of the closure list hands out, in the order of the list,
// to whatever makes an output of it: the reader knows no output, and each
// output (the page, a feed, the crawl) is a receiver of its own that knows
// no CSV.
//
//   "Schools","Oak Hill School","Closed"    line 3 of the list
//   -> Category("Schools")                  a run of one category begins
//   -> Closure({"Schools", "Oak Hill School", "Closed", 3})
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace cr {

// One closure as the list holds it: the fields are the list's bytes, in its
// code page, HTML or not, never stamped; a line break inside a field is one
// LF. Valid only during the call that hands it out.
struct Closure {
  std::string_view category;
  std::string_view organisation;
  std::string_view status;
  std::uint64_t line;  // the list line the record starts on, counting from 1
};

// Receives a reading of the list. The events come in the order of the list;
// the end of the list is no event: the run asks each output to finish only
// once the list was read whole, and drops an output whose list failed.
class ClosureReceiver {
 public:
  // A run of closures of `category` begins: before the first closure, and
  // before every closure whose category differs from the one before it (an
  // empty category too).
  virtual void Category(std::string_view category) = 0;
  // A closure, after the Category() of its run.
  virtual void Closure(const Closure& closure) = 0;
  // What was irregular about the record that starts on `line`, told as a
  // sentence for the log (a record that was a closure comes before its
  // Closure()).
  virtual void Note(std::uint64_t line, std::string_view text) = 0;

 protected:
  ~ClosureReceiver() = default;
};

// Hands every event on to each of its receivers in turn: one reading for
// the page and every feed turned on.
class ClosureFanOut final : public ClosureReceiver {
 public:
  // Adds `receiver`, which must outlive this fan-out, after those added before.
  void Add(ClosureReceiver& receiver) { receivers_.push_back(&receiver); }
  void Category(std::string_view category) override {
    for (ClosureReceiver* r : receivers_) r->Category(category);
  }
  void Closure(const cr::Closure& closure) override {
    for (ClosureReceiver* r : receivers_) r->Closure(closure);
  }
  void Note(std::uint64_t line, std::string_view text) override {
    for (ClosureReceiver* r : receivers_) r->Note(line, text);
  }

 private:
  std::vector<ClosureReceiver*> receivers_;
};

}  // namespace cr
