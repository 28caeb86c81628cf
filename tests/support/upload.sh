# Sourced by the test scripts that publish: the body of one ZeltoPub "Publish" request as the
# design tool sends it.
#
#   zelto_publish_body [--name NAME] [--size] [--eol LINE-END] [--escapes] FILE FIELD=VALUE...
#     writes to standard output the FIELD=VALUE pairs joined by '&' (with --size then
#     FileSize=<FILE's size in bytes>), then data= and FILE as one MIME part named NAME (FILE's
#     base name unless given) in base64 lines of 76 characters, each line and each line of the
#     part's header ended by LINE-END (CR LF unless given: ZeltoPub counts the body's bytes with
#     every line end as CR LF). With --escapes the values hold printf %b escapes, so that \r, \n
#     and \0 put control bytes into them. The values are written as they are, not URL-encoded
#     (ZeltoPub turns the '+' of base64 back from the ' ' of form decoding).
# shellcheck shell=bash

zelto_publish_body() {
  local name='' size=0 eol=$'\r\n' value_format='%s' file field separator=''
  while [[ $# -gt 0 ]]; do
    case $1 in
      --name) name=$2; shift 2 ;;
      --size) size=1; shift ;;
      --eol) eol=$2; shift 2 ;;
      --escapes) value_format='%b'; shift ;;
      *) break ;;
    esac
  done
  file=$1; shift
  [[ -n "$name" ]] || name=$(basename "$file")
  for field in "$@"; do
    # shellcheck disable=SC2059  # the value's format is %s or %b
    printf "%s%s=$value_format" "$separator" "${field%%=*}" "${field#*=}"
    separator='&'
  done
  if ((size)); then printf '%sFileSize=%s' "$separator" "$(stat -c %s "$file")"; fi
  printf '&data=Content-Type: application/octet-stream; name="%s"%sContent-transfer-encoding: base64%s%s' \
    "$name" "$eol" "$eol" "$eol"
  base64 -w 76 "$file" | awk -v eol="$eol" '{ printf "%s%s", $0, eol }'
}
