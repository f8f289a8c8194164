#!/usr/bin/env node
// Writes a picture of the globe page in a browser: exports a page with the given options, opens it
// from file:// in Debian's headless Chromium (playwright-core from the build's browser test
// modules), points at X,Y so that the readout shows, and writes the 640 x 480 window as PNG.
// Usage: node tools/page-screenshot.mjs BUILD_DIR OUT.png [--at X,Y] [-- export options...]
// Example: node tools/page-screenshot.mjs build docs/globe_page.png -- --level 8 --smooth
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const usage = 'usage: node tools/page-screenshot.mjs BUILD_DIR OUT.png [--at X,Y] [-- export options...]';
const args = process.argv.slice(2);
if (args[0] === '--help' || args[0] === '-h') {
    console.log(usage);
    console.log("Writes the globe page's window, exported with the given options, to OUT.png.");
    process.exit(0);
}
const split = args.indexOf('--');
const own = split < 0 ? args : args.slice(0, split);
const exportArgs = split < 0 ? [] : args.slice(split + 1);
const at = own.indexOf('--at');
const pointer = at < 0 ? [420, 150] : own.splice(at, 2)[1]?.split(',').map(Number);
if (own.length !== 2 || !pointer || pointer.length !== 2 || pointer.some(Number.isNaN)) {
    console.error(usage);
    process.exit(2);
}
const [build, out] = own.map((file) => path.resolve(file));
const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const { launchChromium, run } = await import(path.join(root, 'tests', 'export', 'browser', 'browser_support.mjs'));
const modules = path.join(build, 'tests', 'export', 'browser', 'node_modules');
const { chromium } = createRequire(path.join(modules, 'noop.js'))('playwright-core');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'polyorb-page-'));
const browser = await launchChromium(chromium);
try {
    const page = path.join(work, 'globe.html');
    run(path.join(build, 'export', 'polyorb-export'), [...exportArgs, '-o', page]);
    const tab = await browser.newPage({ viewport: { width: 640, height: 480 } });
    await tab.goto(`file://${page}`);
    await tab.waitForFunction(() => performance.getEntriesByName('globe-drawn').length > 0);
    await tab.mouse.move(pointer[0], pointer[1]);
    await tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await tab.screenshot({ path: out });
    console.log(`wrote ${out}`);
} finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
}
