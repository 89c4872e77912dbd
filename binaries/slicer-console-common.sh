# Shared part of the slicer sidecars: finds the installed slicer of one family
# and runs it with the sidecar's arguments. The sidecar sets:
#   family      display name ("PrusaSlicer")
#   override    name of the variable that may name the program explicitly
#   programs    program names to look for, in order
#   appimages   file-name patterns of the family's AppImages
#   flatpak_id  the family's flatpak application id

self=$(readlink -f "$0" 2>/dev/null || printf '%s' "$0")

# Prints the first usable program of the family.
find_slicer() {
  eval "explicit=\${$override:-}"
  if [ -n "$explicit" ]; then
    printf '%s\n' "$explicit"
    return 0
  fi
  for name in $programs; do
    old_ifs=$IFS
    IFS=:
    for dir in $PATH /usr/local/bin /usr/bin /opt/$family /opt/$family/bin "$HOME/.local/bin" "$HOME/Applications"; do
      IFS=$old_ifs
      candidate="$dir/$name"
      # This sidecar may share a name with the real program; never run itself.
      if [ -f "$candidate" ] && [ -x "$candidate" ] && [ "$(readlink -f "$candidate")" != "$self" ]; then
        printf '%s\n' "$candidate"
        return 0
      fi
    done
    IFS=$old_ifs
  done
  for dir in "$HOME/Applications" "$HOME/.local/bin" "$HOME/Downloads" /opt; do
    for pattern in $appimages; do
      for candidate in "$dir"/$pattern; do
        if [ -f "$candidate" ] && [ -x "$candidate" ]; then
          printf '%s\n' "$candidate"
          return 0
        fi
      done
    done
  done
  for exports in "$HOME/.local/share/flatpak/exports/bin" /var/lib/flatpak/exports/bin; do
    if [ -x "$exports/$flatpak_id" ]; then
      printf '%s\n' "$exports/$flatpak_id"
      return 0
    fi
  done
  return 1
}

if ! slicer=$(find_slicer); then
  echo "$(basename "$0"): $family is not installed (looked in PATH, /usr/bin, /usr/local/bin, /opt, ~/.local/bin, ~/Applications, ~/Downloads and flatpak); install it or set $override to its program" >&2
  exit 127
fi
