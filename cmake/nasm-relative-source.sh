#!/usr/bin/env bash
# nasm, with no time stamp in its objects and the source file named relative to the working folder:
# nasm writes the name it is given into each object (COFF's .file entry), so an absolute path would make
# the objects depend on where the tree is; relative to the build folder it is the same in every tree.
args=()
for a in "$@"; do
  if [[ "$a" == *.asm && -f "$a" ]]; then a=$(realpath --relative-to=. "$a"); fi
  args+=("$a")
done
exec nasm --reproducible "${args[@]}"
