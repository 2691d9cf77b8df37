// Built twice by the tests: with SLACK_VIEW it must compile, without it it
// must not, since a plain view promises no readable bytes past its end and
// WritePieces copies short pieces as whole blocks.
#include <string>
#include <string_view>

#include "text/lines.h"

void WriteOne(cr::TextWriter& out, const std::string& text) {
#ifdef SLACK_VIEW
  const cr::SlackText held(text);
  out.WritePieces({held.View()});
#else
  out.WritePieces({std::string_view(text)});
#endif
}
