#!/usr/bin/env node
// The globe page's load in headless Chromium: from opening the file to the first frame that shows
// the globe, beside the same page without the globe (its text and style, no script, no data),
// to its first frame. Each round opens both in new tabs, in turn; the medians and their ratio are
// printed. The Earth page is the README's: level 8 smooth from xplanet-images' picture.
// Usage: node bench/page_load.mjs BUILD_DIR [--rounds N]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const args = process.argv.slice(2);
const roundsAt = args.indexOf('--rounds');
const rounds = roundsAt < 0 ? 15 : Number(args.splice(roundsAt, 2)[1]);
if (args.length !== 1 || !(rounds >= 1)) {
    console.error('usage: node bench/page_load.mjs BUILD_DIR [--rounds N]');
    process.exit(2);
}
const build = path.resolve(args[0]);
const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const { launchChromium, run } = await import(path.join(root, 'tests', 'export', 'browser', 'browser_support.mjs'));
const { chromium } = createRequire(path.join(build, 'tests', 'export', 'browser', 'node_modules', 'noop.js'))('playwright-core');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'polyorb-bench-page-'));
const globe = path.join(work, 'earth.html');
run(path.join(build, 'export', 'polyorb-export'),
    ['--from', '/usr/share/xplanet/images/earth.jpg', '--level', '8', '--smooth', '-o', globe]);
const globeBytes = fs.statSync(globe).size;
// The same page without the globe: its data and script taken out.
const bare = path.join(work, 'bare.html');
fs.writeFileSync(bare, fs.readFileSync(globe, 'utf8')
    .replace(/(id="globe-glb">)[^<]*/, '$1')
    .replace(/<script>\n[\s\S]*\n<\/script>/, ''));

// The first frame is the first animation frame after the globe is drawn, or after the page
// without it is parsed: both are then on screen.
const probe = () => {
    const shown = () => requestAnimationFrame(() => performance.mark('frame-shown'));
    new PerformanceObserver((list) => {
        if (list.getEntriesByName('globe-drawn').length > 0) {
            shown();
        }
    }).observe({ type: 'mark' });
    document.addEventListener('DOMContentLoaded', () => {
        if (!document.getElementById('globe-glb').textContent) {
            shown();
        }
    });
};

const browser = await launchChromium(chromium);
const times = { globe: [], bare: [] };
try {
    const context = await browser.newContext({ viewport: { width: 500, height: 500 } });
    await context.addInitScript(probe);
    for (let round = 0; round <= rounds; ++round) {
        for (const [name, file] of [['globe', globe], ['bare', bare]]) {
            const tab = await context.newPage();
            await tab.goto(`file://${file}`);
            await tab.waitForFunction(() => performance.getEntriesByName('frame-shown').length > 0);
            const time = await tab.evaluate(() => performance.getEntriesByName('frame-shown')[0].startTime);
            // The first round warms the browser up and is not counted.
            if (round > 0) {
                times[name].push(time);
            }
            await tab.close();
        }
    }
} finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
}
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const [globeTime, bareTime] = [median(times.globe), median(times.bare)];
console.log(`earth.html (${globeBytes} bytes): first frame after a median ${globeTime.toFixed(1)} ms ` +
    `over ${rounds} rounds`);
console.log(`the same page without the globe: median ${bareTime.toFixed(1)} ms`);
console.log(`ratio: ${(globeTime / bareTime).toFixed(2)}`);
