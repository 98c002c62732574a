#!/usr/bin/env bash
# The include rules of the core, the gui and the cli (scripts/check_layers.py
# says which); `make lint` and so `make test` run it.
set -euo pipefail
exec python3 "$(dirname "$0")/check_layers.py"
