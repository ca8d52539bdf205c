# Sourced by scripts/test and scripts/test-windows: the run in named stages, each stage's wall time
# printed at its end and, when QRV_STAGE_TIMES names a file, added to it ("SECONDS<TAB>NAME") for
# the summary at the end of the whole run.

# stage NAME: ends the stage that is running, if any, and starts NAME.
stage() {
  stage_end
  current_stage=$1
  stage_started=$SECONDS
  echo "== $1"
}

# stage_end [NOTE]: ends the stage that is running, if any; NOTE (e.g. "failed") goes beside its time.
stage_end() {
  [ -n "${current_stage:-}" ] || return 0
  local took=$((SECONDS - stage_started)) name=$current_stage${1:+ ($1)}
  current_stage=
  echo "== $name: $took s"
  if [ -n "${QRV_STAGE_TIMES:-}" ]; then printf '%s\t%s\n' "$took" "$name" >>"$QRV_STAGE_TIMES"; fi
}

