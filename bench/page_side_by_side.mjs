#!/usr/bin/env node
// The globe page beside what users would pick instead, in Debian's headless Chromium, all three
// served from one local server: three.js (GLTFLoader and OrbitControls drawing the .glb export of
// the same options) and model-viewer (the same .glb). For every case, levels and atlas sizes
// (sides that are no powers of two among them), each round opens each peer in a new tab in turn:
//   - first frame: from the navigation's start to the first animation frame after the textured
//     globe is drawn (model-viewer: after its load event);
//   - orbit: a drag of synthetic pointer moves, one an animation frame, the mean time a frame
//     (frame rate not limited), the page and three.js: both tabs open, three.js's loop stopped
//     while the page is timed, a drag of 30 frames in each not counted, then three pairs of drags
//     of 120 frames, the page's and three.js's in turn;
//   - peak memory: a fresh browser per load, the peak resident size of its renderer and GPU
//     processes (VmHWM) after the first frame and an orbit, the page and three.js, the largest
//     atlas.
// The first round warms up and is not counted; medians and their ratios are printed.
// Usage: node bench/page_side_by_side.mjs BUILD_DIR [--rounds N] [--quick]
//   (npm ci --prefix bench/peers and --prefix bench/peers/model_viewer first)
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const args = process.argv.slice(2);
const roundsAt = args.indexOf('--rounds');
const rounds = roundsAt < 0 ? 5 : Number(args.splice(roundsAt, 2)[1]);
const quickAt = args.indexOf('--quick');
const quick = quickAt >= 0 && args.splice(quickAt, 1).length > 0;
if (args.length !== 1 || !(rounds >= 1)) {
    console.error('usage: node bench/page_side_by_side.mjs BUILD_DIR [--rounds N] [--quick]');
    process.exit(2);
}
const build = path.resolve(args[0]);
const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const { launchChromium, run } = await import(path.join(root, 'tests', 'export', 'browser', 'browser_support.mjs'));
const { chromium } = createRequire(path.join(build, 'tests', 'export', 'browser', 'node_modules', 'noop.js'))('playwright-core');
const threeFolder = path.join(root, 'bench', 'peers', 'node_modules', 'three');
const modelViewer = path.join(root, 'bench', 'peers', 'model_viewer', 'node_modules', '@google', 'model-viewer', 'dist',
    'model-viewer.min.js');
for (const needed of [threeFolder, modelViewer]) {
    if (!fs.existsSync(needed)) {
        console.error(`${needed} is missing: run npm ci --prefix bench/peers and --prefix bench/peers/model_viewer`);
        process.exit(1);
    }
}

const earth = '/usr/share/xplanet/images/earth.jpg';
const cases = [
    { level: 3, size: '2048x1024' }, { level: 8, size: '2048x1024' }, { level: 20, size: '2048x1024' },
    { level: 8, size: '2000x1000' }, { level: 8, size: '4096x2048' }, { level: 8, size: '8000x4000' },
    { level: 8, size: '8192x4096' },
].filter((c) => !quick || c.size === '2048x1024' || c.size === '2000x1000');
const largest = quick ? '2000x1000' : '8192x4096';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'polyorb-bench-side-'));
const exporter = path.join(build, 'export', 'polyorb-export');
for (const size of new Set(cases.map((c) => c.size))) {
    run(path.join(build, 'make_atlas', 'make_atlas'), ['--size', size, '--from', earth, '--jpeg', '90', path.join(work, `${size}.jpg`)]);
}
for (const c of cases) {
    c.name = `level ${c.level}, ${c.size}`;
    c.stem = `l${c.level}_${c.size}`;
    const options = ['--level', String(c.level), '--smooth', '--atlas', path.join(work, `${c.size}.jpg`)];
    run(exporter, [...options, '-o', path.join(work, `${c.stem}.html`)]);
    run(exporter, [...options, '--jpeg', '90', '-o', path.join(work, `${c.stem}.glb`)]);
}

// three.js as its examples use it: the renderer's loop, the camera on +Z at 3 radii with 45
// degrees, as the page's first frame.
const threePage = `<!doctype html><html><head><meta charset="utf-8"><style>html,body{margin:0;height:100%;overflow:hidden;background:#000}canvas{display:block}</style>
<script type="importmap">{"imports":{"three":"/three/build/three.module.js","three/addons/":"/three/examples/jsm/"}}</script></head><body>
<script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
const renderer = new THREE.WebGLRenderer({ antialias: false });
renderer.setPixelRatio(devicePixelRatio);
renderer.setSize(innerWidth, innerHeight);
document.body.appendChild(renderer.domElement);
const scene = new THREE.Scene();
scene.add(new THREE.AmbientLight(0xffffff, 0.5));
const light = new THREE.DirectionalLight(0xffffff, 2);
light.position.set(0, 0, 1);
scene.add(light);
const camera = new THREE.PerspectiveCamera(45, innerWidth / innerHeight, 0.1, 1000);
camera.position.set(0, 0, 3);
const controls = new OrbitControls(camera, renderer.domElement);
let loaded = false;
new GLTFLoader().load(new URLSearchParams(location.search).get('glb'), (gltf) => {
    scene.add(gltf.scene);
    loaded = true;
});
const loop = () => {
    controls.update();
    renderer.render(scene, camera);
    if (loaded && performance.getEntriesByName('globe-drawn').length === 0) {
        performance.mark('globe-drawn');
    }
};
renderer.setAnimationLoop(loop);
// The benchmark stops the loop while another tab is timed, and starts it again for its own orbit.
window.benchLoop = (on) => renderer.setAnimationLoop(on ? loop : null);
</script></body></html>`;
const modelViewerPage = `<!doctype html><html><head><meta charset="utf-8"><style>html,body{margin:0;height:100%;overflow:hidden;background:#000}model-viewer{width:100%;height:100%}</style>
<script type="module" src="/model-viewer.min.js"></script></head><body>
<model-viewer id="model" camera-controls interaction-prompt="none" field-of-view="45deg" camera-orbit="0deg 90deg 3m"></model-viewer>
<script type="module">
const model = document.getElementById('model');
model.addEventListener('load', () => performance.mark('globe-drawn'));
model.src = new URLSearchParams(location.search).get('glb');
</script></body></html>`;

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.glb': 'model/gltf-binary' };
const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let body = null;
    if (url.pathname === '/three.html') {
        body = threePage;
    } else if (url.pathname === '/model-viewer.html') {
        body = modelViewerPage;
    } else if (url.pathname === '/model-viewer.min.js') {
        body = fs.readFileSync(modelViewer);
    } else if (url.pathname.startsWith('/three/')) {
        const file = path.join(threeFolder, path.normalize(url.pathname.slice('/three/'.length)));
        body = file.startsWith(threeFolder) && fs.existsSync(file) ? fs.readFileSync(file) : null;
    } else if (/^\/[\w.]+$/.test(url.pathname) && fs.existsSync(path.join(work, url.pathname))) {
        body = fs.readFileSync(path.join(work, url.pathname));
    }
    response.writeHead(body === null ? 404 : 200, { 'Content-Type': types[path.extname(url.pathname)] || 'application/octet-stream' });
    response.end(body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const urlOf = (peer, c) => (peer === 'page' ? `${origin}/${c.stem}.html` : `${origin}/${peer}.html?glb=/${c.stem}.glb`);

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The first animation frame after the globe is drawn: then it is on screen.
const probe = () => {
    new PerformanceObserver((list) => {
        if (list.getEntriesByName('globe-drawn').length > 0) {
            requestAnimationFrame(() => performance.mark('frame-shown'));
        }
    }).observe({ type: 'mark' });
};
async function openPeer(context, peer, c) {
    const tab = await context.newPage();
    await tab.goto(urlOf(peer, c));
    await tab.waitForFunction(() => performance.getEntriesByName('frame-shown').length > 0, null, { timeout: 300000 });
    return tab;
}
// A drag across the canvas: a pointer move each animation frame; the mean frame time.
const orbit = (frames) => new Promise((resolve) => {
    const canvas = document.querySelector('canvas');
    const at = (x) => ({ pointerId: 1, pointerType: 'mouse', isPrimary: true, bubbles: true, button: 0, buttons: 1,
        clientX: x, clientY: 250 });
    canvas.dispatchEvent(new PointerEvent('pointerdown', at(100)));
    let count = 0;
    let start = 0;
    const step = (time) => {
        if (count === 0) {
            start = time;
        }
        if (count === frames) {
            canvas.dispatchEvent(new PointerEvent('pointerup', { ...at(100 + count), button: 0, buttons: 0 }));
            resolve((time - start) / frames);
            return;
        }
        count += 1;
        canvas.dispatchEvent(new PointerEvent('pointermove', { ...at(100 + count), button: -1 }));
        requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
});

// The peak resident kilobytes of the browser's renderer and GPU processes, found as the
// descendants of the browsers this process started.
function peakKilobytes() {
    const parents = new Map();
    for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
        try {
            const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
            parents.set(pid, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
        } catch {
            // gone meanwhile
        }
    }
    const ours = new Set([String(process.pid)]);
    for (let grown = true; grown;) {
        grown = false;
        for (const [pid, parent] of parents) {
            if (!ours.has(pid) && ours.has(parent)) {
                ours.add(pid);
                grown = true;
            }
        }
    }
    let total = 0;
    for (const pid of ours) {
        try {
            const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
            if (/--type=(renderer|gpu-process)/.test(command)) {
                total += Number(/VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
            }
        } catch {
            // gone meanwhile
        }
    }
    return total;
}

const flags = ['--disable-gpu-vsync', '--disable-frame-rate-limit'];
const results = [];
try {
    const browser = await launchChromium(chromium, flags);
    try {
        const context = await browser.newContext({ viewport: { width: 500, height: 500 } });
        await context.addInitScript(probe);
        for (const c of cases) {
            const first = { page: [], three: [], 'model-viewer': [] };
            const frames = { page: [], three: [] };
            for (let round = 0; round <= rounds; ++round) {
                // The first frames, one peer at a time: three.js's loop is stopped once its first
                // frame is in, so that it does not run beside the next peer.
                const tabs = {};
                for (const peer of Object.keys(first)) {
                    const tab = await openPeer(context, peer, c);
                    await tab.evaluate(() => window.benchLoop && window.benchLoop(false));
                    if (round > 0) {
                        first[peer].push(await tab.evaluate(() => performance.getEntriesByName('frame-shown')[0].startTime));
                    }
                    if (peer in frames) {
                        tabs[peer] = tab;
                    } else {
                        await tab.close();
                    }
                }
                // The orbits in pairs, the page's then three.js's, a second apart, so that both
                // of a pair meet the same load on a shared machine; a drag of 30 frames first in
                // each, not counted (its first frames build what the later ones reuse).
                const drag = async (peer, length) => {
                    await tabs[peer].evaluate(() => window.benchLoop && window.benchLoop(true));
                    const time = await tabs[peer].evaluate(orbit, length);
                    await tabs[peer].evaluate(() => window.benchLoop && window.benchLoop(false));
                    return time;
                };
                for (let pair = -1; pair < 3; ++pair) {
                    const [page, three] = [await drag('page', pair < 0 ? 30 : 120), await drag('three', pair < 0 ? 30 : 120)];
                    if (round > 0 && pair >= 0) {
                        frames.page.push(page);
                        frames.three.push(three);
                    }
                }
                for (const tab of Object.values(tabs)) {
                    await tab.close();
                }
            }
            const row = { name: c.name, first: {}, frames: {} };
            for (const peer of Object.keys(first)) {
                row.first[peer] = median(first[peer]);
            }
            for (const peer of Object.keys(frames)) {
                row.frames[peer] = median(frames[peer]);
            }
            const pairs = frames.page.map((time, n) => time / frames.three[n]);
            results.push(row);
            console.log(`${c.name}: first frame ${row.first.page.toFixed(0)} ms, three.js ${row.first.three.toFixed(0)} ms ` +
                `(ratio ${(row.first.page / row.first.three).toFixed(2)}), model-viewer ${row.first['model-viewer'].toFixed(0)} ms ` +
                `(ratio ${(row.first.page / row.first['model-viewer']).toFixed(2)}); orbit ${row.frames.page.toFixed(2)} ms a frame, ` +
                `three.js ${row.frames.three.toFixed(2)} ms (ratio ${(row.frames.page / row.frames.three).toFixed(2)}, ` +
                `median pair ${median(pairs).toFixed(2)}, pairs ${pairs.map((ratio) => ratio.toFixed(2)).join(' ')})`);
        }
    } finally {
        await browser.close();
    }

    const big = cases.find((c) => c.size === largest && c.level === 8);
    const peaks = { page: [], three: [] };
    for (let round = 0; round < Math.max(3, rounds); ++round) {
        for (const peer of Object.keys(peaks)) {
            const fresh = await launchChromium(chromium, flags);
            try {
                const context = await fresh.newContext({ viewport: { width: 500, height: 500 } });
                await context.addInitScript(probe);
                const tab = await openPeer(context, peer, big);
                await tab.evaluate(orbit, 30);
                peaks[peer].push(peakKilobytes());
            } finally {
                await fresh.close();
            }
        }
    }
    const [pagePeak, threePeak] = [median(peaks.page), median(peaks.three)];
    console.log(`${big.name}: peak renderer and GPU memory ${(pagePeak / 1024).toFixed(0)} MB, three.js ` +
        `${(threePeak / 1024).toFixed(0)} MB (ratio ${(pagePeak / threePeak).toFixed(2)})`);
} finally {
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
}
