// The CPU instrument with all workers against one worker (parallel efficiency), and against a
// plain scalar single-thread loop of the same mathematics.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "framework/Timing.h"
#include "host/CPUPerformanceInstrument.h"
#include "interface/QRVContext.h"
#include "platform/ParallelFor.h"
#include "platform/Processor.h"
#include "support/PublishedRun.h"

using namespace QRVNativeInternal;

namespace {

// QRV_BENCH_CPU_RUNS overrides the number of runs per figure.
const int kRepeats = [] {
    // Unset, non-numeric, zero and negative values all end at the default: "12" gives 12 runs,
    // "abc" parses as 0 and gives 9.
    const char* text = std::getenv("QRV_BENCH_CPU_RUNS");
    const int runs = text ? std::atoi(text) : 0;
    return runs > 0 ? runs : 9;
}();

// Needs at least one value. The default 9 runs have a true middle at index 4; an even override
// such as 4 takes index 2, the upper of the two middle values.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Phases {
    // Each figure is picked from its own sorted list, so the three may come from different runs
    // and Serial + Parallel need not equal Total.
    double Serial = 0, Parallel = 0, Total = 0;  // medians, seconds
    double BestSerial = 0, BestParallel = 0, BestTotal = 0;  // the shortest of the runs
};

double Least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// Reuses one instrument for all runs and reads its phase times after each, before the next Run.
// The total is derived as vertices divided by rate, not measured here. `rendered` reports the last
// run only.
double InstrumentRate(uint64_t& rendered, Phases* phases = nullptr) {
    QRVContext context;
    RunProfileRequest request{};
    request.Flags = QRV_REQUEST_FLAG_NO_SAMPLES;
    const Testing::PublishedRun published(context, request);
    TestSpec test;
    CPUPerformanceInstrument instrument;
    std::vector<double> rates, serial, parallel, total;
    for (int i = 0; i < kRepeats; ++i) {
        double value = 0.0;
        instrument.Run(context, test, value);
        rates.push_back(value);
        serial.push_back(static_cast<double>(instrument.SerialNanoseconds) * 1e-9);
        parallel.push_back(static_cast<double>(instrument.ParallelNanoseconds) * 1e-9);
        total.push_back(static_cast<double>(instrument.TotalVertices) / value);
    }
    rendered = instrument.RenderedVertices;
    if (phases)
        *phases = {Median(serial), Median(parallel), Median(total), Least(serial), Least(parallel), Least(total)};
    return Median(rates);
}

// The same pipeline written out in scalars: no vector type, no parallel runtime.
struct Scalar4 {
    // Transform writes these through a pointer to x, so the four floats must stay in this order.
    float x, y, z, w;
};

// Row vector times matrix with w taken as 1; v.w is not read. Keep the order of the additions:
// another order can round differently and move a vertex across a pixel or clip edge.
Scalar4 Transform(const Scalar4& v, const VectorMath::Matrix& m) {
    Scalar4 r;
    float* out = &r.x;
    for (int i = 0; i < 4; ++i) out[i] = ((v.z * m.Row[2][i] + m.Row[3][i]) + v.y * m.Row[1][i]) + v.x * m.Row[0][i];
    return r;
}

// Clamps to 0..1 before scaling; NaN fails the first comparison and becomes 0. In the default
// rounding mode 0.5 gives 127.5, which rounds to the even 128.
uint32_t Channel(float v) {
    v = v > 0.0f ? v : 0.0f;
    v = v < 1.0f ? v : 1.0f;
    return static_cast<uint32_t>(std::nearbyint(v * 255.0f));
}

// Each repeat times matrix setup, vertex generation, transformation and the final write to the
// image; the two large buffers are allocated once, outside the timing. The rate counts clipped
// vertices too: 160,000 vertices in 0.01 s make 1.6e7 per second.
double ScalarRate(uint64_t& rendered) {
    constexpr uint32_t W = 256, H = 256, Groups = 32, PerGroup = 5000;
    struct Vertex {
        Scalar4 Position;
        uint32_t Colour, X, Y;
        bool Clipped;
    };
    std::vector<uint32_t> colours(W * H);
    std::vector<std::vector<Vertex>> vertices(Groups, std::vector<Vertex>(PerGroup));
    std::vector<double> rates;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        const int64_t start = NowNanoseconds();
        const CpuSceneMatrices m = BuildCpuSceneMatrices();
        // The fixed seed makes every repeat produce the same vertices. The master hands each group
        // its own seed, so a group's stream does not depend on how many numbers another group
        // draws.
        std::mt19937 master(5489u);
        std::vector<Scalar4> averages(Groups);
        for (uint32_t g = 0; g < Groups; ++g) {
            std::mt19937 generator(master());
            Scalar4& avg = averages[g];
            for (uint32_t i = 0; i < PerGroup; ++i) {
                float u[6];
                // Maps 32-bit draws to 0..1, so 2147483648 gives 0.5 and a coordinate of 0. The
                // top end is included, because the largest integers round up to 2^32 as floats.
                for (float& draw : u) draw = static_cast<float>(generator()) / 4294967296.0f;
                // The draws fill z first and x last, here and for the normal; changing that order
                // changes the scene.
                const Scalar4 p{2 * u[2] - 1, 2 * u[1] - 1, 2 * u[0] - 1, 1};
                Scalar4 n{2 * u[5] - 1, 2 * u[4] - 1, 2 * u[3] - 1, 0};
                const float lengthSq = n.x * n.x + n.y * n.y + n.z * n.z;
                // Normals shorter than 0.01 are replaced by the z axis, which avoids dividing by a
                // length near zero.
                if (lengthSq > 0.0001f) {
                    const float length = std::sqrt(lengthSq);
                    n = {n.x / length, n.y / length, n.z / length, 0};
                } else {
                    n = {0, 0, 1, 0};
                }
                Vertex& v = vertices[g][i];
                v.Position = Transform(Transform(Transform(Transform(p, m.RotX), m.RotY), m.RotZ), m.View);
                const Scalar4 c = Transform(v.Position, m.Projection);
                const float qx = c.x / c.w, qy = c.y / c.w, qz = c.z / c.w;
                const float sx = qx * (W / 2.0f) + W / 2.0f, sy = qy * (H / 2.0f) + H / 2.0f;
                // The negated test also clips NaN coordinates. Upper bounds are exclusive: qx = -1
                // gives sx = 0 and is kept, qx = 1 gives 256 and is clipped, so the pixel index
                // stays inside the image. Depth is not tested.
                v.Clipped = !(sx >= 0.0f && sx < W && sy >= 0.0f && sy < H);
                if (!v.Clipped) {
                    v.X = static_cast<uint32_t>(sx);
                    v.Y = static_cast<uint32_t>(sy);
                    const float shade = 1.0f - qz;
                    // Packs opaque alpha, then x, y and z of the normal from high to low byte.
                    // Normal (0, 0, 1) with shade 0.5 gives 0xFF404080.
                    v.Colour = 0xFF000000u | Channel((n.x * 0.5f + 0.5f) * shade) << 16 |
                               Channel((n.y * 0.5f + 0.5f) * shade) << 8 | Channel((n.z * 0.5f + 0.5f) * shade);
                }
                if (i == 0) {
                    avg = v.Position;
                } else {
                    // Moves halfway to each new position, so later vertices weigh more: 0, 4, 8
                    // yields 0, 2, 5 rather than the mean 4.
                    avg.x += (v.Position.x - avg.x) * 0.5f;
                    avg.y += (v.Position.y - avg.y) * 0.5f;
                    avg.z += (v.Position.z - avg.z) * 0.5f;
                }
            }
        }
        std::fill(colours.begin(), colours.end(), 0u);
        uint64_t total = 0;
        rendered = 0;
        for (const auto& group : vertices) {
            for (const Vertex& v : group) {
                ++total;
                // X, Y and Colour of a clipped vertex were not written in this repeat, so they
                // must not be read.
                if (v.Clipped) continue;
                // Later vertices overwrite earlier ones at the same pixel, yet both count as
                // rendered. X = 3, Y = 2 lands at index 515.
                colours[v.Y * W + v.X] = v.Colour;
                ++rendered;
            }
        }
        rates.push_back(static_cast<double>(total) / SecondsSince(start));
    }
    return Median(rates);
}

}  // namespace

int main() {
    const uint32_t cores = Platform::NumberOfProcessors();
    uint64_t renderedAll = 0, renderedOne = 0, renderedScalar = 0;
    Phases allPhases, onePhases;
    const double all = InstrumentRate(renderedAll, &allPhases);
    double one;
    {
        // The limit lasts until the end of this block, which is why `one` is declared outside it.
        Platform::WorkerLimit limit(1);
        one = InstrumentRate(renderedOne, &onePhases);
    }
    // What the split and the serial steps allow: the 32 groups go whole to the workers, so the
    // parallel phase cannot run faster than in ceil(32 / N) rounds of one group.
    const uint32_t groups = CPUPerformanceInstrument().TaskGroups;
    // With 12 processors, 32 groups need ceil(2.67) = 3 rounds, for a split bound of 10.67; from
    // 32 processors on it stays at 32.
    const double rounds = std::ceil(static_cast<double>(groups) / cores);
    const double splitBound = groups / rounds;
    // Only the parallel part shrinks: 2 ms serial plus 8 ms parallel, 10 ms in total, with a split
    // bound of 8 gives 10 / (2 + 1) = 3.33.
    const double bound = onePhases.Total / (onePhases.Serial + onePhases.Parallel / splitBound);
    // On a busy machine the medians carry other programs' load; the shortest runs show what the
    // code does when undisturbed.
    const double bestBound = onePhases.BestTotal / (onePhases.BestSerial + onePhases.BestParallel / splitBound);
    // These are times, not rates, so the one-worker figure goes on top.
    const double bestSpeedUp = onePhases.BestTotal / allPhases.BestTotal;
    const double scalar = ScalarRate(renderedScalar);

    std::printf("logical processors             %u\n", cores);
    std::printf("instrument, all workers        %.3e vertices/s\n", all);
    std::printf("instrument, one worker         %.3e vertices/s\n", one);
    std::printf("scalar loop, one thread        %.3e vertices/s\n", scalar);
    std::printf("one worker: serial %.3f ms, parallel %.3f ms, total %.3f ms (medians)\n", onePhases.Serial * 1e3,
                onePhases.Parallel * 1e3, onePhases.Total * 1e3);
    std::printf("all workers: serial %.3f ms, parallel %.3f ms, total %.3f ms (medians)\n", allPhases.Serial * 1e3,
                allPhases.Parallel * 1e3, allPhases.Total * 1e3);
    std::printf("split bound                    %.2f (%u groups in %.0f rounds)\n", splitBound, groups, rounds);
    std::printf("bound T1/(serial+parallel/split) %.2f\n", bound);
    std::printf("speed-up all/one               %.2f (%.2f of the bound)\n", all / one, all / one / bound);
    std::printf("shortest runs: one worker serial %.3f ms, parallel %.3f ms; all workers %.3f ms\n",
                onePhases.BestSerial * 1e3, onePhases.BestParallel * 1e3, allPhases.BestTotal * 1e3);
    std::printf("shortest runs: bound %.2f, speed-up %.2f (%.2f of the bound)\n", bestBound, bestSpeedUp,
                bestSpeedUp / bestBound);
    std::printf("parallel efficiency            %.2f (speed-up / %u processors)\n", all / one / cores, cores);
    std::printf("all workers / scalar loop      %.2f\n", all / scalar);
    std::printf("one worker / scalar loop       %.2f\n", one / scalar);
    std::printf("same rendered vertices         %s (%llu)\n",
                renderedAll == renderedOne && renderedOne == renderedScalar ? "yes" : "NO",
                static_cast<unsigned long long>(renderedAll));
    // The exit code depends only on the three rendered counts agreeing; no speed figure can fail
    // the run.
    return renderedAll == renderedOne && renderedOne == renderedScalar ? 0 : 1;
}
