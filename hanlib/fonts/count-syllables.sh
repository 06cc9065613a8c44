#!/bin/sh
# Writes the table of how often each Hangul syllable is written, syllable-counts.txt beside
# this script, from the Korean message catalogues installed on this machine (every .mo file
# in /usr/share/locale/ko/LC_MESSAGES). Run it once by hand; the build reads only the table.
#
#   hanlib/fonts/count-syllables.sh [LOCALE_DIR]
#
# Needs msgunfmt and msgconv (Debian package gettext) and perl. Only the translations are
# counted (msgstr), each catalogue converted to UTF-8 first, since some are in EUC-KR.
set -eu
dir=${1:-/usr/share/locale/ko/LC_MESSAGES}
out=$(dirname "$0")/syllable-counts.txt
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT

catalogues=$(cd "$dir" && ls -- *.mo)
for f in $catalogues; do
  msgunfmt "$dir/$f" 2>/dev/null | msgconv -t UTF-8 2>/dev/null
done |
  awk '/^msgstr/ { s = 1 } /^msgid/ { s = 0 } s' |
  perl -CSD -ne 'print "$&\n" while /[\x{AC00}-\x{D7A3}]/g' |
  LC_ALL=C sort | LC_ALL=C uniq -c | LC_ALL=C sort -k1,1nr -k2,2 |
  awk '{ print $2, $1 }' >"$tmp"

packages=$(for f in $catalogues; do dpkg -S "$dir/$f" 2>/dev/null | cut -d: -f1; done |
  tr ', ' '\n\n' | grep -v '^$' | LC_ALL=C sort -u | tr '\n' ' ')
{
  echo "# How often each Hangul syllable is written: syllable, then its count, most frequent first."
  echo "# Made by count-syllables.sh from the translations (msgstr) of the $(echo "$catalogues" | wc -w)"
  echo "# Korean message catalogues in $dir"
  echo "# of Debian 12, installed by the packages:"
  echo "$packages" | fold -s -w 88 | sed 's/ *$//; s/^/#   /'
  echo "# The catalogues are free software under their packages' licences (GPL, LGPL, MIT-style,"
  echo "# the PostgreSQL licence; see each package's copyright file); the table holds only counts"
  echo "# of syllables, $(awk '{ n += $2 } END { print n }' "$tmp") in all, $(wc -l <"$tmp") distinct."
  cat "$tmp"
} >"$out"
