#!/usr/bin/env python3
"""scripts/run with its port held by another program stops and says which port and how to choose
another, before it builds, starts a service or opens a window (no display is needed)."""
import os
import socket
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
failures = []

with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as stranger:
    stranger.bind(("127.0.0.1", 0))
    stranger.listen()
    port = stranger.getsockname()[1]
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["TOVREL_LISTEN"] = f"127.0.0.1:{port}"
    run = subprocess.run([os.path.join(root, "scripts", "run")], env=env, capture_output=True, text=True,
                         timeout=60, stdin=subprocess.DEVNULL)

said = run.stdout + run.stderr
if run.returncode == 0:
    failures.append("exit status 0")
for needed in (f"port {port} on 127.0.0.1 is already taken", f"TOVREL_LISTEN=127.0.0.1:{port + 1} scripts/run"):
    if needed not in said:
        failures.append(f"missing {needed!r}")
for unwanted in ("[build]", "starting the finance service", "opening Tovrel Finance"):
    if unwanted in said:
        failures.append(f"went on to {unwanted!r}")

if failures:
    print("scripts/run said:\n" + said)
    print("\n".join(failures))
    sys.exit(1)
print("scripts/run refused the taken port " + str(port))
