#!/usr/bin/env bash
# The page server under an idle flood: 1,100 connections opened and left
# silent, the server held to 1,024 open files. The client needs more than that
# for itself.
ulimit -n 4096 2>/dev/null || ulimit -n "$(ulimit -Hn)"
exec node "$(dirname "$0")/outils/inondation.mjs"
