# A working directory the program cannot write to. Root writes to read-only directories,
# so there the same refusal is made with a directory in the plot file's place.
if [ "$(id -u)" -eq 0 ]; then mkdir ferund.agr; else chmod a-w .; fi
