"""What /proc tells of a running process: CPU time, its threads' CPU and wake-ups, memory."""

import os

CLK_TCK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """utime + stime of the whole process, all its threads, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # Fields 14 and 15 of stat(5), counted from the state (field 3) here.
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def threads(pid):
    """{(tid, name): (CPU seconds, context switches)} of every thread of a process."""
    found = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                head, _, rest = f.read().rpartition(")")
            name = head.split("(", 1)[1]
            fields = rest.split()
            switches = 0
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        switches += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            continue
        found[(tid, name)] = ((int(fields[11]) + int(fields[12])) / CLK_TCK, switches)
    return found


def thread_rates(before, after, seconds):
    """CPU and wake-ups per second by thread name, threads of one name added up."""
    rates = {}
    for key, (cpu, switches) in after.items():
        cpu0, switches0 = before.get(key, (0.0, 0))
        total = rates.setdefault(key[1], [0.0, 0.0])
        total[0] += (cpu - cpu0) / seconds
        total[1] += (switches - switches0) / seconds
    return sorted(rates.items(), key=lambda kv: -kv[1][0])


def memory_kb(pid):
    """VmHWM and VmRSS in kB."""
    found = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmHWM", "VmRSS"):
                found[key] = int(value.split()[0])
    return found.get("VmHWM", 0), found.get("VmRSS", 0)
