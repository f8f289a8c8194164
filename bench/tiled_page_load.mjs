#!/usr/bin/env node
// The page from a tile pyramid against the page from the same picture, in headless Chromium: from
// opening the file to its first frame that shows the globe, and for the tiled page also to its
// first frame drawn from the tiles. The picture is xplanet-images' Earth enlarged to 8192 x 4096,
// so that the pyramid has four levels (0 to 3) and its page holds them all (about 9 MB, within the
// default 20 MB). Each round opens both in new tabs, in turn; the medians and their ratios are
// printed.
// Usage: node bench/tiled_page_load.mjs BUILD_DIR [--rounds N]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const args = process.argv.slice(2);
const roundsAt = args.indexOf('--rounds');
const rounds = roundsAt < 0 ? 15 : Number(args.splice(roundsAt, 2)[1]);
if (args.length !== 1 || !(rounds >= 1)) {
    console.error('usage: node bench/tiled_page_load.mjs BUILD_DIR [--rounds N]');
    process.exit(2);
}
const build = path.resolve(args[0]);
const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const { findOnPath, launchChromium, run } = await import(path.join(root, 'tests', 'export', 'browser', 'browser_support.mjs'));
const { chromium } = createRequire(path.join(build, 'tests', 'export', 'browser', 'node_modules', 'noop.js'))('playwright-core');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'polyorb-bench-tiled-'));
const inWork = (name) => path.join(work, name);
const exporter = path.join(build, 'export', 'polyorb-export');
run(findOnPath(['convert']), ['/usr/share/xplanet/images/earth.jpg', '-resize', '8192x4096!', '-quality', '92', inWork('earth.jpg')]);
run(path.join(build, 'make_atlas', 'make_atlas'), ['--from', inWork('earth.jpg'), inWork('earth.orbtiles')]);
run(exporter, ['--tiles', inWork('earth.orbtiles'), '-o', inWork('tiled.html')]);
run(exporter, ['--from', inWork('earth.jpg'), '-o', inWork('plain.html')]);

// The first frame is the first animation frame after the globe is drawn; the tiled page's first
// tiled frame the first after it drew from its tiles.
const probe = () => {
    for (const [drawn, shown] of [['globe-drawn', 'frame-shown'], ['globe-tiles-drawn', 'tiles-shown']]) {
        new PerformanceObserver((list) => {
            if (list.getEntriesByName(drawn).length > 0) {
                requestAnimationFrame(() => performance.mark(shown));
            }
        }).observe({ type: 'mark' });
    }
};

const browser = await launchChromium(chromium);
const times = { plain: [], tiled: [], tiles: [] };
const pages = [['plain', inWork('plain.html')], ['tiled', inWork('tiled.html')]];
try {
    const context = await browser.newContext({ viewport: { width: 500, height: 500 } });
    await context.addInitScript(probe);
    const timeOf = (tab, name) => tab.evaluate((mark) => performance.getEntriesByName(mark)[0].startTime, name);
    for (let round = 0; round <= rounds; ++round) {
        for (const [name, file] of pages) {
            const tab = await context.newPage();
            await tab.goto(`file://${file}`);
            const marks = name === 'tiled' ? ['frame-shown', 'tiles-shown'] : ['frame-shown'];
            await tab.waitForFunction((wanted) => wanted.every((mark) => performance.getEntriesByName(mark).length > 0), marks);
            // The first round warms the browser up and is not counted.
            if (round > 0) {
                times[name].push(await timeOf(tab, 'frame-shown'));
                if (name === 'tiled') {
                    times.tiles.push(await timeOf(tab, 'tiles-shown'));
                }
            }
            await tab.close();
        }
    }
} finally {
    await browser.close();
}
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const [plain, tiled, tiles] = [median(times.plain), median(times.tiled), median(times.tiles)];
const bytes = (name) => fs.statSync(inWork(name)).size;
console.log(`plain.html (${bytes('plain.html')} bytes, --from): first frame after a median ${plain.toFixed(1)} ms over ${rounds} rounds`);
console.log(`tiled.html (${bytes('tiled.html')} bytes, --tiles): first frame ${tiled.toFixed(1)} ms, first frame from its tiles ${tiles.toFixed(1)} ms`);
console.log(`ratios to the plain page: first frame ${(tiled / plain).toFixed(2)}, first tiled frame ${(tiles / plain).toFixed(2)}`);
fs.rmSync(work, { recursive: true, force: true });
