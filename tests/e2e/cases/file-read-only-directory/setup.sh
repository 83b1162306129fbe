# A working directory the program cannot write to (the case runs as an unprivileged user, whom the
# missing write bit stops).
chmod a-w .
