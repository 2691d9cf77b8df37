"""What a user might write instead: a streaming Python conversion, for comparison only."""
import sys

def main(src, dst):
    header = b'<h2><font color="#FF0000">On-Air report for *DATE* at *TIME* </font></h2>\r\n'
    with open(src, "rb") as inp, open(dst, "wb") as out:
        out.write(b'<html>\r\n<body bgcolor="#C0C0C0">\r\n')
        heading, current = False, None
        for line in inp:
            line = line[:-1] if line.endswith(b"\n") else line
            line = line[:-1] if line.endswith(b"\r") else line
            if not heading:
                out.write(header)
            c1 = line.find(b",")
            if not line or c1 < 0 or c1 + 1 >= len(line):
                continue
            c2 = line.find(b",", c1 + 1)
            if c2 < 0:
                continue
            category = line[1:max(1, c1 - 1)]
            if category != current:
                current = category
                out.write(b'<h4><font color="#FF0000"><u>' + category + b"</u></font></h4>\r\n")
                heading = True
            out.write(b'<p><font color="#0000FF">' + line[c1 + 2:max(c1 + 2, c2 - 1)] + b" is " +
                      line[c2 + 2:max(c2 + 2, len(line) - 1)] + b"</font></p>\r\n")
        out.write(b"</body>\r\n</html>\r\n")

if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
