# SPDX-License-Identifier: MIT
# A private single-node Slurm for tests: munged, slurmctld and slurmd with every file of theirs
# (configuration, key, socket, state, spool, logs) in one temporary folder. Source it, call
# slurm_start FOLDER (it sets SLURM_CONF and puts slurm_stop on EXIT, then slurm_after_stop, which a
# caller may define), submit, then let the test end.
# Every wait is bounded; a daemon that cannot start fails the test.

slurm_folder=""
slurm_pids=()

slurm_fail() {
  echo "private Slurm: $*" >&2
  local log
  for log in "$slurm_folder"/*.log; do
    [[ -f "$log" ]] || continue
    echo "---- $(basename "$log") (last lines)" >&2
    tail -n 15 "$log" >&2
  done
  exit 1
}

# Runs a daemon in the foreground, in the background of this shell, with no descriptor of ours
# beyond its standard ones: munged keeps what it inherits, and a caller reading a pipe would wait
# forever.
slurm_daemon() {
  local log=$1
  shift
  (
    for fd in /proc/self/fd/*; do
      fd=${fd##*/}
      ((fd > 2)) && eval "exec $fd>&-" 2>/dev/null
    done
    exec "$@" </dev/null >>"$log" 2>&1
  ) &
  slurm_pids+=("$!")
}

# A port nothing listens on (the kernel's choice would be better, but bash cannot bind).
slurm_free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  slurm_fail "no free port found"
}

slurm_listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Waits up to $1 tenths of a second for the command after it to succeed.
slurm_wait() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

slurm_alive() {
  local pid
  for pid in "${slurm_pids[@]}"; do
    [[ "$(ps -o stat= -p "$pid" 2>/dev/null)" == Z* || -z "$(ps -o pid= -p "$pid" 2>/dev/null)" ]] && return 1
  done
  return 0
}

slurm_stop() {
  local pid
  # Job processes outlive a job without cgroups: find ours by their environment, never by name.
  if [[ -n "$slurm_folder" ]]; then
    for environ in /proc/[0-9]*/environ; do
      pid=${environ#/proc/}
      pid=${pid%%/*}
      if grep -qzx "SLURM_CONF=$slurm_folder/slurm.conf" "$environ" 2>/dev/null &&
         grep -qz '^SLURM_JOB_ID=' "$environ" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
      fi
    done
  fi
  for pid in "${slurm_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${slurm_pids[@]}"; do
    # A daemon may linger as a zombie for a moment: gone is absent or a zombie.
    slurm_wait 50 bash -c "s=\$(ps -o stat= -p $pid 2>/dev/null); [[ -z \$s || \$s == Z* ]]" ||
      kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  slurm_pids=()
  [[ -n "$slurm_folder" && -z "${SLURM_KEEP:-}" ]] && rm -rf "$slurm_folder"
  slurm_folder=""
}

slurm_start() {
  slurm_folder=$1
  trap 'slurm_stop; if declare -F slurm_after_stop >/dev/null; then slurm_after_stop; fi' EXIT
  trap 'exit 1' INT TERM HUP
  local host
  host=$(hostname -s)
  mkdir -p "$slurm_folder"/{state,spool}
  chmod 755 "$slurm_folder"
  for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol sinfo; do
    command -v "$tool" >/dev/null || [[ -x "/usr/sbin/$tool" ]] || slurm_fail "$tool is not installed (slurm-wlm, munge)"
  done
  local sbin=/usr/sbin

  "$sbin/mungekey" --create --keyfile="$slurm_folder/munge.key" || slurm_fail "mungekey failed"
  slurm_daemon "$slurm_folder/munged.log" "$sbin/munged" --foreground --socket="$slurm_folder/munge.socket" \
    --key-file="$slurm_folder/munge.key" --pid-file="$slurm_folder/munged.pid" \
    --log-file="$slurm_folder/munged.log" --seed-file="$slurm_folder/munged.seed"
  slurm_wait 50 test -S "$slurm_folder/munge.socket" || slurm_fail "munged did not start"

  local node
  node=$(slurmd -C | head -n 1 | sed 's/^NodeName=[^ ]* //')
  local attempt
  for attempt in 1 2 3; do
    local ctld_port slurmd_port
    ctld_port=$(slurm_free_port)
    slurmd_port=$(slurm_free_port)
    rm -rf "$slurm_folder/state"/* "$slurm_folder/spool"/*
    cat >"$slurm_folder/slurm.conf" <<CONF
ClusterName=halvorne$$x$attempt
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$slurm_folder/munge.socket
StateSaveLocation=$slurm_folder/state
SlurmdSpoolDir=$slurm_folder/spool
SlurmctldPidFile=$slurm_folder/slurmctld.pid
SlurmdPidFile=$slurm_folder/slurmd.pid
SlurmctldLogFile=$slurm_folder/slurmctld.log
SlurmdLogFile=$slurm_folder/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerParameters=batch_sched_delay=0
ReturnToService=2
KillWait=5
MpiDefault=none
MaxArraySize=1001
NodeName=$host NodeAddr=127.0.0.1 $node State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF="$slurm_folder/slurm.conf"
    slurm_daemon "$slurm_folder/slurmctld.stdout.log" "$sbin/slurmctld" -D -i
    if slurm_wait 100 slurm_listening "$ctld_port"; then
      slurm_daemon "$slurm_folder/slurmd.stdout.log" "$sbin/slurmd" -D -N "$host"
      if slurm_wait 100 slurm_listening "$slurmd_port"; then break; fi
    fi
    # A port taken meanwhile: stop what started and try again with new ports.
    local keep=("${slurm_pids[0]}")
    for pid in "${slurm_pids[@]:1}"; do kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    slurm_pids=("${keep[@]}")
    ((attempt < 3)) || slurm_fail "slurmctld or slurmd did not start listening"
  done
  # sinfo blocks while slurmctld is not listening, so ask only now.
  slurm_wait 200 bash -c '[[ "$(sinfo -h -o %T 2>/dev/null)" == idle* ]]' || slurm_fail "the node did not become idle"
  slurm_alive || slurm_fail "a daemon died"
}

# Waits up to $2 seconds for job $1 to end; fails unless it COMPLETED.
slurm_wait_job() {
  local job=$1 seconds=$2 state=""
  for ((i = 0; i < seconds * 5; i++)); do
    state=$(scontrol -o show job "$job" 2>/dev/null | tr ' ' '\n' | sed -n 's/^JobState=//p' | sort -u | tr '\n' ' ')
    case "$state" in
      "COMPLETED ") return 0 ;;
      *FAILED*|*CANCELLED*|*TIMEOUT*|*NODE_FAIL*|*OUT_OF_MEMORY*) slurm_fail "job $job ended $state" ;;
    esac
    sleep 0.2
  done
  slurm_fail "job $job did not end within $seconds s (state: $state)"
}
