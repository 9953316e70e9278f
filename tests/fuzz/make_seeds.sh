#!/usr/bin/env bash
# Writes the seed corpora in tests/fuzz/corpus/ from the unit tests' pages and
# a few generated ones. The seeds are kept in the repository; run this again
# after changing it and commit what it writes.
#
# The course page and download address targets read their input as a page
# followed by three bytes: two that choose where the page is cut (low byte
# first), and one whose lowest bit says whether the page is spelt with the
# target's tokens. The text
# primitives target reads a sought text up to a backslash and one more byte,
# then the text, then nine bytes of positions.
set -euo pipefail
export LC_ALL=C  # lengths in bytes
cd "$(dirname "$0")"
rm -rf corpus
mkdir -p corpus/{text_primitives,charset,course_page,download_address}

# Each writes one seed file: TARGET NAME, then what the input is made of.
bytes() { printf '%s' "$3" >"corpus/$1/$2"; }
page() { printf '%s\x07\x00\x00' "$3" >"corpus/$1/$2"; }
tokens() { printf "$3"'\x03\x00\x01' >"corpus/$1/$2"; }  # a printf format: token 0 is a zero byte
primitives() {  # NAME SOUGHT TEXT
    printf '%s\\x%s\x03\x00\x00\x00\x02\x00\x00\x00\x00' "$2" "$3" >"corpus/text_primitives/$1"
}

primitives crlf_members $'\r\n' $'p\r\n\r\nq\r\n'
primitives full_width_blanks 'pq' $'\xA1\xA1 pq \xB0\xA1\xA1\xA1 '
primitives pair_hides_a_match 'pq' $'p\xD6pq'
primitives utf8_pair_hides_prefix 'http' $'>\xE4\xB8\xADhttp://x http'
primitives lone_lead_at_the_end $'\xD6' $'pq\xD6'

bytes charset utf8_cjk $'<p>\xE4\xB8\xAD\xE6\x96\x87</p>'
bytes charset gbk_cjk $'<p>\xD6\xD0\xCE\xC4</p>'
bytes charset gb18030_four_byte $'\x81\x30\x81\x30\x84\x31\xA4\x37'
bytes charset utf8_grows_in_gb18030 $'\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9'
bytes charset utf8_cut_in_last_character $'<p>\xE4\xB8\xAD</p>\xE6\x96'
bytes charset invalid_byte $'ab\xFFcd'
bytes charset utf8_refused_private_use $'/resources/\xE8\xAF\xBE\xE7\xA8\x8B\xEE\xA0\xB2.mp4'
bytes charset utf8_four_byte $'\xF0\x9F\x98\x80'
bytes charset utf8_surrogate $'a\xED\xA0\x80'
bytes charset six_byte_form $'\xFC\xA5\x85\xA5\xA5\xA5'
# Declarations: a <meta> in the head beyond the first 1,024 bytes, one that
# names UTF-16 (UTF-8), one the program does not read, an XML declaration.
bytes charset meta_late_in_head "<head><title>$(printf 'x%.0s' {1..1100})</title><meta charset=gbk></head>"$'<p>\xE4\xB8\xAD</p>'
bytes charset meta_utf16 $'<meta charset="utf-16"><p>\xD6\xD0</p>'
bytes charset meta_big5 $'<meta http-equiv=Content-Type content="text/html; charset=big5"><p>\xD6\xD0</p>'
bytes charset xml_declaration $'<?xml version="1.0" encoding="gb2312"?><p>\xE4\xB8\xAD</p>'

entry() {  # NUMBER PATH TITLE
    printf '<span class="kc_ls">%s</span><a target="_blank" href="%s" class="f_l thumbnail">%s<span>' "$1" "$2" "$3"
}
page course_page two_lessons "<ul>
<li>$(entry 1 /lesson/7 $'\xE7\xAC\xAC\xE4\xB8\x80')3:10</span></li>
<li>$(entry 2 /lesson/8 Two)4:20</span></li>
</ul>"
page course_page title_across_crlf "$(entry 3 /lesson/9 $'Part\r\n  two')"
page course_page unlinked_number_span $'<span class="kc_ls">1</span><a href="/gone">x</a>\r\n'"$(entry 2 /lesson/13 T)"
page course_page gbk_page $'<p>\xD6\xD0\xCE\xC4</p>'"$(entry $'\xB5\xDA1' /lesson/5 $'\xD6\xD0')"
page course_page utf8_cut_after_a_lesson "$(entry 4 /lesson/10 $'\xE4\xB8\xAD')"$'<p>\xE4\xB8'
# A whole UTF-8 page whose cut falls inside its last character.
utf8_page="$(entry 4 /lesson/10 $'\xE4\xB8\xAD')"$'<p>\xE4\xB8\xAD</p>'
inside=$((${#utf8_page} - 6))
{ printf '%s' "$utf8_page"; printf "\\x$(printf %02x "$inside")"'\x00\x00'; } >corpus/course_page/utf8_cut_inside_a_character
page course_page link_of_another_class '<span class="kc_ls">1</span><a target="_blank" href="/lesson/2" class="other">T<span>'
tokens course_page tokens_whole_entries '\x0e\x09\x0e\x0a\x0e'
tokens course_page tokens_pieces '\x00\x31\x01\x32\x02\x09\x03\x07\x00\x01\x0c'
# The zero byte ends the page text; printf cannot carry it in an argument.
{ entry 7 /lesson/16 T; printf '\0'; entry 8 /lesson/17 U; printf '\x07\x00\x00'; } >corpus/course_page/zero_byte

p=http://res.tavrin.com/resources/
page download_address prefix_and_quote "<a href=\"${p}v/1.mp4\">x</a>"
page download_address prefix_without_quote "<a href=${p}v/1.mp4>x</a>"
page download_address single_quotes "<a href='${p}a.mp4'>"$'\r\n'"<b class=\"x\">"
page download_address pair_hides_prefix $'>\xE4\xB8\xAD'"${p}hidden.mp4\" \"${p}seen.mp4\""
page download_address utf8_byte_before_quote "<a href=\"${p}"$'\xE7\xAC\xAC1\xE8\xAF\xBE">\xE4\xB8\x8B\xE8\xBD\xBD</a> <a class="nav" href="/about">\xE5\x85\xB3\xE4\xBA\x8E</a>'
page download_address gbk_byte_before_quote "<a href=\"${p}"$'\xB5\xDA1\xBF\xCE">\xCF\xC2\xD4\xD8</a> <a class="nav" href="/about">\xB9\xD8\xD3\xDA</a>'
page download_address attribute_references "<video src=\"${p}1.mp4?a=1&amp;b=2&#38;c&eacute\">"
page download_address script_text "<script>u = \"${p}1.mp4?a=1&amp;b=2\";</script>"
tokens download_address tokens_prefix_quote '\x09\x00x\x01\x0a\x00\x07'
{ printf 'x\0"%s' "${p}a.mp4\""; printf '\x07\x00\x00'; } >corpus/download_address/zero_byte_before_prefix
