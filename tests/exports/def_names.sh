# The export names a module definition file lists, sorted; sourced.
def_names() {
  sed -n 's/^  \([A-Za-z0-9_]*\).*/\1/p' "$1" | sort
}
