#!/bin/sh
# Runs a Windows QtTest program under wine for CTest. QtTest writes its plain log to standard
# output only where a console is attached; under wine, with a pipe for output, there is none and
# the log would go to the debugger's channel. So it goes to a file, shown when the test ends.
# wine keeps the build machine's QT_ settings from Windows programs; a WINE prefix passes one on.
for var in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
  export "WINE$var=$(printenv "$var")"
done
log=$(mktemp --suffix=.txt)
wine "$@" -o "Z:$log,txt"
status=$?
cat "$log"
rm -f "$log"
exit $status
