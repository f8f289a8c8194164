// Polyorb's builds beside their floors and their peers, measured in one run: rounds alternate
// between one pass of bench_mesh and one of every peer, and each figure is the median of the
// rounds (CPU time). Run it on one pinned core so that all of them share it:
//
//   taskset -c 2 node bench/peers/side_by_side.mjs build/bench/bench_mesh [--rounds 5]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { defaultLevels, describe, median, option, peerCases, timeOnce } from './peers.mjs';

const args = process.argv.slice(2);
const benchMesh = args[0];
if (!benchMesh || benchMesh.startsWith('--')) {
    console.error('usage: node side_by_side.mjs PATH/TO/bench_mesh [--rounds N]');
    process.exit(2);
}
const rounds = Number(option(args, '--rounds', '5'));
const levels = defaultLevels;

// One pass of bench_mesh: CPU ns a triangle for each "build/flat/20", "floor/smooth/3", ...
function polyorbRound(scratch) {
    const out = join(scratch, 'bench_mesh.json');
    execFileSync(benchMesh, ['--benchmark_min_time=0.1', `--benchmark_out=${out}`,
        '--benchmark_out_format=json'], { stdio: ['ignore', 'ignore', 'inherit'] });
    const perTriangle = {};
    for (const b of JSON.parse(readFileSync(out, 'utf8')).benchmarks) {
        const unit = { ns: 1, us: 1e3, ms: 1e6, s: 1e9 }[b.time_unit];
        perTriangle[b.name] = b.cpu_time * unit / b.triangles;
    }
    return perTriangle;
}

const scratch = mkdtempSync(join(tmpdir(), 'polyorb-bench-'));
const peers = peerCases(levels);
const polyorb = {};
for (const c of peers) {
    c.samples = [];
}
try {
    for (let round = 0; round < rounds; ++round) {
        for (const [name, ns] of Object.entries(polyorbRound(scratch))) {
            (polyorb[name] ??= []).push(ns);
        }
        for (const c of peers) {
            c.samples.push(timeOnce(c.build) / c.triangles);
        }
        console.error(`round ${round + 1} of ${rounds} done`);
    }
} finally {
    rmSync(scratch, { recursive: true, force: true });
}

const ns = (name) => median(polyorb[name]);
const fixed = (value, digits = 1) => value.toFixed(digits);
console.log(`CPU ns a triangle, medians of ${rounds} alternating rounds; ratios below 1 mean Polyorb is faster.\n`);
for (const style of ['smooth', 'flat']) {
    console.log(`${style} build`);
    for (const level of levels) {
        const build = ns(`build/${style}/${level}`);
        const floor = ns(`floor/${style}/${level}`);
        const others = peers.filter((c) => c.level === level &&
            c.peer === (style === 'smooth' ? 'icomesh' : 'three'));
        const versus = others.map((c) => {
            const peer = median(c.samples);
            return `${describe(c)} ${fixed(peer)}: ${fixed(build / peer, 3)}x`;
        });
        console.log(`  level ${String(level).padStart(3)}: ${fixed(build).padStart(6)} ns, ` +
            `${fixed(build / floor, 2)}x its floor (${fixed(floor)} ns); ${versus.join('; ')}`);
    }
    // Least squares of log time against log triangles over the levels: 1 is time in step.
    const points = levels.map((level) => [Math.log(20 * level * level),
        Math.log(ns(`build/${style}/${level}`) * 20 * level * level)]);
    const n = points.length;
    const sx = points.reduce((a, [x]) => a + x, 0);
    const sy = points.reduce((a, [, y]) => a + y, 0);
    const sxx = points.reduce((a, [x]) => a + x * x, 0);
    const sxy = points.reduce((a, [x, y]) => a + x * y, 0);
    console.log(`  log-log slope of time against triangles, levels ${levels[0]} to ` +
        `${levels[levels.length - 1]}: ${fixed((n * sxy - sx * sy) / (n * sxx - sx * sx), 2)}\n`);
}
