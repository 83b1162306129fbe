# wallet.dat with CR LF line ends, and the 28Si line padded with a comment after its mass excess to
# exactly 1024 characters, the longest line the table takes; its CR is the 1025th byte.
awk '{ line = $0; if ($1 == 28 && $2 == "Si") { line = line " "; while (length(line) < 1024) line = line "x" }
       printf "%s\r\n", line }' wallet.dat > wallet.crlf && mv wallet.crlf wallet.dat
n=$(grep -a ' Si ' wallet.dat | grep -a '^ 28' | tr -d '\r\n' | wc -c)
[ "$n" -eq 1024 ] || { echo "the 28Si line has $n characters" >&2; exit 1; }
