#!/usr/bin/env python3
"""Writes a made-up fleet of saved runs of qorvane-profile: the command's JSON (some of them
repeat reports) and the library's XML report, with host names and labels, judged by the built-in
configuration's bands so that the verdicts agree with what the command works out itself.

  make-fleet.py DIRECTORY COUNT [--seed N]   COUNT varied machines, the benchmark's input
  make-fleet.py DIRECTORY --fixture          the small fleet the tests read (tests/fixtures/fleet)

Deterministic for a seed. The benchmark's reports keep four samples a test, as live runs do. Most machines run the Host profile; every fifth the Default profile with
one display adapter; every seventh keeps three runs (--repeat 3); every sixth is an XML report;
every eleventh comes from a configuration whose Host profile lacks StorageSpeed.
"""
import json
import random
import sys

# The built-in configuration's floors (Low, Medium, High) in the values' own units.
HOST_BANDS = {
    "NumProcessors": (2, 4, 8),
    "SystemMemory": (3.5 * 2**30, 7.5 * 2**30, 15 * 2**30),
    "CPUPerformance": (6e6, 18e6, 29e6),
    "StorageSpeed": (50 * 2**20, 250 * 2**20, 2**30),
}
ADAPTER_BANDS = {
    "FeatureLevel": None,  # reported: every level
    "DedicatedVideoMemory": (0, 3.5 * 2**30, 5.5 * 2**30),
    "PixelFillRate": (1.5e9, 14e9, 24e9),
    "TextureFetchRate": (6e9, 16e9, 34e9),
    "VertexThroughput": (250e6, 1.4e9, 1.7e9),
    "DepthStencilFillRate": (500e6, 2.8e9, 3.4e9),
    "1xAntiAliasPerformance": (800e6, 11e9, 20e9),
    "4xAntiAliasPerformance": (400e6, 5.5e9, 10e9),
    "DrawBundlePerformance": None,
    "DriverVersion": None,
    "ComputeShaderPerformance": (1.4e9, 3.7e9, 7.6e9),
}
UNITS = {"SystemMemory": "Bytes", "StorageSpeed": "Bytes/sec", "CPUPerformance": "Verts/sec",
         "DedicatedVideoMemory": "Bytes", "PixelFillRate": "Pixels/sec", "TextureFetchRate": "Texels/sec",
         "VertexThroughput": "Verts/sec", "DepthStencilFillRate": "Verts/sec", "1xAntiAliasPerformance": "Pixels/sec",
         "4xAntiAliasPerformance": "Pixels/sec", "ComputeShaderPerformance": "Ops/sec"}
UNIT_KIND = {"Bytes": 1, "Bytes/sec": 2, "Ops/sec": 3, "Pixels/sec": 4, "Texels/sec": 5, "Verts/sec": 6}
NAMES = ["Unsupported", "Low", "Medium", "High"]


def quantity(value, unit):
    """The library's quantity text: two decimals, binary steps for bytes, decimal ones for rates."""
    if unit.startswith("Bytes"):
        steps, names, rest = 1024, ["Bytes", "KiB", "MiB", "GiB", "TiB"], unit[len("Bytes"):]
    else:
        steps, names, rest = 1000, ["", "K", "M", "G", "T"], unit
    k = 0
    while abs(value) >= steps and k < 4:
        value /= steps
        k += 1
    return f"{value:.2f}{names[k]}{rest}"


def level(name, value, bands):
    floors = bands.get(name)
    if floors is None:
        return 3
    return sum(1 for floor in floors if value >= floor)


def make_test(name, value, bands, samples=0):
    reached = level(name, value, bands)
    test = {"status": "reported" if bands.get(name) is None else "graded", "Result": NAMES[reached], "Name": name,
            "RawResult": value, "Duration": 0.25,
            "Samples": [{"Name": "Pass", "Parameter": "256", "Duration": 0.0625, "Value": value * (1 + 0.01 * k)}
                        for k in range(samples)]}
    if name in UNITS:
        test["Unit"] = {"Kind": UNIT_KIND[UNITS[name]], "Text": UNITS[name]}
        test["TextRawResult"] = quantity(value, UNITS[name])
    return test, reached


def machine(rng, index):
    fast = rng.random()
    host = {"NumProcessors": float(rng.choice([2, 4, 4, 8, 8, 16, 32])),
            "SystemMemory": float(rng.choice([4, 8, 8, 16, 32, 64]) * 2**30 - rng.randrange(0, 2**28)),
            "CPUPerformance": round(rng.uniform(4e6, 80e6) * (0.5 + fast), 6),
            "StorageSpeed": round(rng.choice([40, 120, 480, 900, 2400]) * 2**20 * rng.uniform(0.8, 1.2), 6)}
    adapter = {"FeatureLevel": rng.choice([11.0, 12.0, 12.1]),
               "DedicatedVideoMemory": float(rng.choice([0, 2, 4, 6, 8, 12]) * 2**30),
               "DrawBundlePerformance": 1.0, "DriverVersion": 1.0}
    for name, floors in ADAPTER_BANDS.items():
        if floors and name not in adapter:
            adapter[name] = round(rng.uniform(floors[0] * 0.3, floors[2] * 1.4), 6)
    return host, adapter


def report(index, rng, *, profile, labels, host_name, repeat=1, lacks=(), adapter_name="Example GPU", samples=0,
           last_run=None):
    """`last_run`: host values the last run of a repeat measures instead (a run that disagrees)."""
    host, adapter = machine(rng, index)
    runs = []
    for run in range(repeat):
        jitter = (lambda v: v) if run == 0 else (lambda v: round(v * rng.uniform(0.97, 1.03), 6))
        runs.append(({k: (v if k in ("NumProcessors", "SystemMemory") else jitter(v)) for k, v in host.items()},
                     {k: (v if k in ("FeatureLevel", "DedicatedVideoMemory", "DrawBundlePerformance", "DriverVersion")
                          else jitter(v)) for k, v in adapter.items()}))
    if last_run and repeat > 1:
        runs[-1][0].update(last_run)

    def passes(values_host, values_adapter):
        """The group passes of one run and the level the profile reached."""
        groups, levels = [], []
        tests, reached = [], []
        for name, value in values_host.items():
            if name in lacks:
                continue
            test, r = make_test(name, value, HOST_BANDS, samples)
            tests.append(test)
            reached.append(r)
        groups.append({"Result": NAMES[min(reached)], "Type": "System", "Duration": 1.0, "Tests": tests})
        levels.append(min(reached))
        if profile == "Default":
            tests, reached = [], []
            for name in ADAPTER_BANDS:
                test, r = make_test(name, values_adapter[name], ADAPTER_BANDS, samples)
                tests.append(test)
                reached.append(r)
            groups.append({"Result": NAMES[min(reached)], "Type": "D3DAdapter", "Id": "0", "Description": adapter_name,
                           "Duration": 4.0, "Tests": tests})
            levels.append(min(reached))
        return groups, min(levels)

    date = f"2026-12-{1 + index % 28:02d}T10:00:00Z"
    system = f"SystemInfo:\n     Processor Name: Example CPU {index}\n"
    groups, reached_level = passes(*runs[-1])
    document = {"Format": "qorvane-report", "Version": 1, "Date": date,
                "Profiles": [{"Name": profile, "Result": NAMES[reached_level], "Groups": groups}],
                "SystemInformation": system}
    if repeat > 1:
        # Every run whole, with the result record the library returned for it.
        document["Runs"] = []
        for h, a in runs:
            run_groups, run_level = passes(h, a)
            document["Runs"].append({"ResultName": NAMES[run_level], "ResultMask": [0, 1, 3, 7][run_level], "Date": date,
                                     "Profiles": [{"Name": profile, "Result": NAMES[run_level], "Groups": run_groups}],
                                     "SystemInformation": system})
        stability = []
        for g, group in enumerate(groups):
            for test in group["Tests"]:
                values = [(h if group["Type"] == "System" else a)[test["Name"]] for h, a in runs]
                ordered = sorted(values)
                bands = HOST_BANDS if group["Type"] == "System" else ADAPTER_BANDS
                counts = {}
                for value in values:
                    name = NAMES[level(test["Name"], value, bands)]
                    counts[name] = counts.get(name, 0) + 1
                mean = sum(values) / len(values)
                deviation = (sum((v - mean) ** 2 for v in values) / (len(values) - 1)) ** 0.5
                stability.append({"GroupIndex": g, "Type": group["Type"], "Name": test["Name"], "Values": values,
                                  "Median": ordered[len(values) // 2], "Min": ordered[0], "Max": ordered[-1],
                                  "CoefficientOfVariation": deviation / mean if mean else 0, "Unstable": False,
                                  "Mean": mean, "StandardDeviation": deviation, "Reported": bands.get(test["Name"]) is None,
                                  "Verdicts": [{"Result": k, "Count": c} for k, c in
                                               sorted(counts.items(), key=lambda item: -item[1])]})
        document["Repeat"] = {"Runs": repeat, "UnstableAbove": 0.03, "Tests": stability, "Groups": []}
        # The result most runs gave; a tie goes to the lower level.
        levels = [NAMES.index(run["ResultName"]) for run in document["Runs"]]
        judged = max(sorted(set(levels)), key=levels.count)
        document["Result"] = {"Name": NAMES[judged], "Level": NAMES[judged], "Mask": [0, 1, 3, 7][judged],
                              "Count": levels.count(judged), "Runs": repeat}
    document["context"] = {
        "command": {"name": "qorvane-profile", "version": "0.1.0"}, "library": {"version": "0.1.0"},
        "os": {"name": "Debian GNU/Linux 12 (bookworm)", "kernel": "Linux 6.1.0 x86_64"}, "driverStack": [],
        "logicalProcessors": int(runs[-1][0]["NumProcessors"]), "loadAverage": {"before": 0.5, "after": 0.6},
        "startTime": document["Date"], "repeat": repeat, "warmup": 0, "warnings": [],
        "hostName": host_name, "labels": labels}
    return document


def attribute(text):
    return (str(text).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;"))


def number(value):
    text = f"{value:.6f}".rstrip("0")
    return text + "0" if text.endswith(".") else text


def as_xml(document):
    """The library's XML report of the same run (it carries no context: no host name, no labels)."""
    profile = document["Profiles"][0]
    out = ['\ufeff<?xml version="1.0" encoding="UTF-8"?>', f'<Report Date="{document["Date"]}">',
           f'  <Profile Name="{attribute(profile["Name"])}" Result="{attribute(profile["Result"])}">']
    for group in profile["Groups"]:
        extra = f' Id="{group["Id"]}" Description="{attribute(group["Description"])}"' if "Id" in group else ""
        out.append(f'    <TestGroup Result="{group["Result"]}" Type="{group["Type"]}"{extra} Duration="{number(group["Duration"])}">')
        out.append("      <Tests>")
        for test in group["Tests"]:
            text = f' TextRawResult="{test["TextRawResult"]}"' if "TextRawResult" in test else ""
            out.append(f'        <Test Result="{test["Result"]}" Name="{test["Name"]}"{text} RawResult="{number(test["RawResult"])}" '
                       f'Duration="{number(test["Duration"])}" />')
        out.append("      </Tests>")
        out.append("    </TestGroup>")
    out.append("  </Profile>")
    out.append(f"  <SystemInformation>{attribute(document['SystemInformation'])}</SystemInformation>")
    out.append("</Report>")
    return "\n".join(out) + "\n"


def write(directory, name, document):
    path = f"{directory}/{name}"
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        if name.endswith(".xml"):
            file.write(as_xml(document))
        else:
            json.dump(document, file, indent=1)
            file.write("\n")


def fleet(directory, count, seed):
    rng = random.Random(seed)
    for index in range(count):
        profile = "Default" if index % 5 == 4 else "Host"
        labels = {"rack": f"r{index % 12}", "role": rng.choice(["build", "test", "desk"])}
        document = report(index, rng, profile=profile, labels=labels, host_name=f"node-{index:03d}",
                          repeat=3 if index % 7 == 6 else 1, lacks=("StorageSpeed",) if index % 11 == 10 else (),
                          samples=4)
        write(directory, f"node-{index:03d}" + (".xml" if index % 6 == 5 else ".json"), document)


def fixture(directory):
    """Six machines and two bad files: four Host runs (one an XML report without a host name, one
    kept over three runs that disagree), one Host run of a configuration without StorageSpeed, one Default run."""
    rng = random.Random(30)
    shapes = [
        ("lab-a.json", dict(profile="Host", labels={"rack": "r1", "os": "debian"}, host_name="lab-a")),
        ("lab-b.json", dict(profile="Host", labels={"rack": "r2", "os": "debian"}, host_name="lab-b")),
        ("lab-c.xml", dict(profile="Host", labels={}, host_name="lab-c")),
        # Its last run's storage falls to Low: the judged result (Medium 2/3) is not the last run's.
        ("lab-d.json", dict(profile="Host", labels={"rack": "r1", "os": "windows"}, host_name="lab-d", repeat=3,
                            last_run={"StorageSpeed": 200 * 2**20})),
        ("lab-e.json", dict(profile="Host", labels={"rack": "r3"}, host_name="lab-e", lacks=("StorageSpeed",))),
        ("gpu-f.json", dict(profile="Default", labels={"rack": "r3", "os": "debian"}, host_name="gpu-f")),
    ]
    for index, (name, shape) in enumerate(shapes):
        write(directory, name, report(index, rng, **shape))
    # Bad inputs: a report cut short, and XML that is no report of ours.
    whole = json.dumps(report(9, rng, profile="Host", labels={}, host_name="cut"), indent=1)
    open(f"{directory}/cut-short.json", "w").write(whole[:len(whole) // 2])
    open(f"{directory}/foreign.xml", "w").write('<?xml version="1.0"?>\n<Inventory><Item/></Inventory>\n')


def main():
    if len(sys.argv) == 3 and sys.argv[2] == "--fixture":
        fixture(sys.argv[1])
        return
    if len(sys.argv) not in (3, 5):
        sys.exit(__doc__)
    seed = int(sys.argv[4]) if len(sys.argv) == 5 and sys.argv[3] == "--seed" else 1
    fleet(sys.argv[1], int(sys.argv[2]), seed)


if __name__ == "__main__":
    main()
