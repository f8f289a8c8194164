// Times the peers of the mesh benchmark under node: icomesh (shared vertices with texture
// coordinates, the smooth mesh's peer) and three.js IcosahedronGeometry (a triangle soup with
// normals and texture coordinates, the flat mesh's peer). Prints CPU time a triangle, the median
// of the rounds, for the same levels as bench_mesh.
//
// Usage: node peers.mjs [--levels 3,10,20,50,100,200] [--rounds 9]
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import icomesh from 'icomesh';
import { IcosahedronGeometry } from 'three';

export const defaultLevels = [3, 10, 20, 50, 100, 200];
const roundSeconds = 0.05;

let sink = 0;

function cpuNanoseconds() {
    const used = process.cpuUsage();
    return (used.user + used.system) * 1000;
}

// CPU time of one build: the build repeated for at least roundSeconds of wall time.
export function timeOnce(build) {
    let builds = 0;
    const wallStart = performance.now();
    const cpuStart = cpuNanoseconds();
    do {
        sink += build();
        ++builds;
    } while (performance.now() - wallStart < roundSeconds * 1000);
    return (cpuNanoseconds() - cpuStart) / builds;
}

export function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = sorted.length >> 1;
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Level n cuts each face into n x n triangles; three.js detail d into (d + 1)^2.
function threeAt(level) {
    return {
        triangles: 20 * level * level,
        build: () => new IcosahedronGeometry(1, level - 1).attributes.position.count,
    };
}

// icomesh splits every triangle into four per order: 20 * 4^order triangles.
function icomeshAt(order) {
    return {
        triangles: 20 * 4 ** order,
        build: () => icomesh(order, true).triangles.length,
    };
}

// The orders whose triangle counts bracket the level's, on a log scale.
function icomeshOrders(level) {
    const exact = Math.log(level * level) / Math.log(4);
    return [...new Set([Math.floor(exact), Math.ceil(exact)])].filter((o) => o >= 0 && o <= 10);
}

// Every peer build for the levels: three.js at the level itself, icomesh at the orders around it.
export function peerCases(levels) {
    const cases = [];
    for (const level of levels) {
        cases.push({ peer: 'three', level, ...threeAt(level) });
        for (const order of icomeshOrders(level)) {
            cases.push({ peer: 'icomesh', level, order, ...icomeshAt(order) });
        }
    }
    // Warm the JIT on every case before anything is timed.
    for (const c of cases) {
        timeOnce(c.build);
    }
    return cases;
}

export function describe(c) {
    return c.peer === 'three' ? `IcosahedronGeometry(1, ${c.level - 1})` : `icomesh(${c.order}, true)`;
}

export function option(args, name, fallback) {
    const at = args.indexOf(name);
    return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
}

function main() {
    const args = process.argv.slice(2);
    const levels = option(args, '--levels', defaultLevels.join(',')).split(',').map(Number);
    const rounds = Number(option(args, '--rounds', '9'));
    const cases = peerCases(levels);
    // Rounds alternate between the cases, so that a slow spell of the machine hits them all.
    for (const c of cases) {
        c.samples = [];
    }
    for (let round = 0; round < rounds; ++round) {
        for (const c of cases) {
            c.samples.push(timeOnce(c.build) / c.triangles);
        }
    }
    for (const c of cases) {
        const ns = median(c.samples);
        console.log(`level ${String(c.level).padStart(3)}  ${describe(c).padEnd(28)} ` +
            `${String(c.triangles).padStart(8)} triangles  ${ns.toFixed(1).padStart(8)} ns a triangle`);
    }
    if (sink === 0) {
        console.error('nothing was built');
    }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    main();
}
