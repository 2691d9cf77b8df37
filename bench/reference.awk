# An independent conversion of a closure list into the page of the built-in
# texts, written from the conversion rules; the fragments come in through
# the environment (HTML_OPEN, BODY_OPEN, HEADER, NOTICE, BODY_CLOSE,
# HTML_CLOSE) so that no escape sequence in them is interpreted.
# Run with LC_ALL=C so that lengths and positions are bytes.
function mid(s, start, count) {
  if (start < 0) start = 0
  if (count <= 0) return ""
  return substr(s, start + 1, count)
}
BEGIN {
  hd = ENVIRON["HEADER"]
  printf "%s\r\n%s\r\n", ENVIRON["HTML_OPEN"], ENVIRON["BODY_OPEN"]
  heading = 0
  current = ""
}
{
  line = $0
  sub(/\r$/, "", line)
  if (!heading) printf "%s\r\n", hd
  if (line == "") next
  c1 = index(line, ",")
  if (c1 == 0) next
  c2 = index(substr(line, c1 + 1), ",")
  if (c2 == 0) next
  c1 -= 1                # zero-based positions
  c2 += c1
  len = length(line)
  category = mid(line, 1, c1 - 2)
  if (category != current) {
    current = category
    printf "<h4><font color=\"#FF0000\"><u>%s</u></font></h4>\r\n", category
    heading = 1
  }
  printf "<p><font color=\"#0000FF\">%s is %s</font></p>\r\n", mid(line, c1 + 2, c2 - c1 - 3), mid(line, c2 + 2, len - c2 - 3)
}
END {
  if (!heading) {
    notice = ENVIRON["NOTICE"]
    gsub(/\n/, "\r\n", notice)
    printf "%s", notice
  }
  printf "%s\r\n%s\r\n", ENVIRON["BODY_CLOSE"], ENVIRON["HTML_CLOSE"]
}
