#!/usr/bin/env python3
"""watch_save.py FOLDER PREFIX [QUIET]: clicks the pointer where it stands and watches FOLDER
(every 2 ms) until the files whose names begin with PREFIX have not changed for QUIET seconds
(3 unless given); prints the milliseconds from the click to the last change (a file that
appeared, was replaced or changed size) and when each file changed. Temporary files of the
save (".~") are left out: a file counts once it is in place. Used by time-bar-save."""
import os
import subprocess
import sys
import time

folder, prefix = sys.argv[1], sys.argv[2].lower()
quiet = float(sys.argv[3]) if len(sys.argv) > 3 else 3.0


def snapshot():
    seen = {}
    with os.scandir(folder) as entries:
        for entry in entries:
            # The page keeps the bar's name as typed ("Timed Bar 1.html"), the script and the
            # pictures take it with underscores.
            name = entry.name.lower().replace(" ", "_")
            if name.startswith(prefix) and ".~" not in name:
                try:
                    st = entry.stat()
                except FileNotFoundError:
                    continue
                seen[entry.name] = (st.st_ino, st.st_size, st.st_mtime_ns)
    return seen


before = snapshot()
state = dict(before)
changed = {}
click = time.monotonic()
subprocess.run(["xdotool", "click", "1"], check=True)
last = None
while True:
    now = time.monotonic()
    current = snapshot()
    for name, stamp in current.items():
        if state.get(name) != stamp:
            changed[name] = now
            last = now
    state = current
    if last is not None and now - last > quiet:
        break
    if last is None and now - click > 120:
        print("nothing was written within two minutes")
        sys.exit(1)
    time.sleep(0.002)
print("%.0f ms from the click to the last file written; %d files" % ((last - click) * 1000, len(changed)))
for name in sorted(changed, key=changed.get):
    print("  %7.1f ms  %s" % ((changed[name] - click) * 1000, name))
