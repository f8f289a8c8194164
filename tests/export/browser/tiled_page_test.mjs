// The page from a tile pyramid (polyorb-export --tiles) in headless Chromium from file://:
//   - zoomed in, the deepest embedded level's one-texel pattern resolves, and the same view of a
//     page whose budget leaves that level out shows none of it;
//   - with each tile's decoding slowed, no frame drawn while the tiles come in shows the
//     background inside the disc (read in the frame's own task), and ancestors stood in;
//   - flying around the globe with a small texture budget keeps the textures within it, deleting
//     the least recently drawn;
//   - --max-bytes keeps the page within its budget and drops whole levels; a budget below level 0,
//     a truncated pyramid and one with a tile that is no picture are refused in one line.
// The pyramid's deepest level alone shows a pattern (tiled_page_support.mjs).
// Usage: node tiled_page_test.mjs NODE_MODULES EXPORTER MAKE_ATLAS
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { check, findOnPath, launchChromium, picturePixels, run, runTest } from './browser_support.mjs';
import { factsOf, installHoleRecord, makeCheckerPyramid, patternOf } from './tiled_page_support.mjs';

const [modules, exporter, makeAtlas] = process.argv.slice(2);
const { chromium } = createRequire(path.join(modules, 'noop.js'))('playwright-core');
const size = 500;

async function main(work) {
    const sqlite = findOnPath(['sqlite3']);
    const inWork = (name) => path.join(work, name);
    const pyramid = makeCheckerPyramid(work, makeAtlas);

    // The budget: the default keeps every level of this small pyramid; one byte less than that
    // page drops the deepest level whole.
    run(exporter, ['--tiles', pyramid, '-o', inWork('full.html')]);
    const fullBytes = fs.statSync(inWork('full.html')).size;
    check(factsOf(inWork('full.html')).tiles.levels === 4 && fullBytes <= 20000000,
        `the default page holds the 4 levels in ${fullBytes} bytes, within 20 MB`);
    const budget = fullBytes - 1;
    run(exporter, ['--tiles', pyramid, '--max-bytes', String(budget), '-o', inWork('budget.html')]);
    const budgetBytes = fs.statSync(inWork('budget.html')).size;
    check(budgetBytes <= budget && factsOf(inWork('budget.html')).tiles.levels === 3,
        `--max-bytes ${budget}: ${budgetBytes} bytes, levels 0 to 2`);

    // The refusals: one line naming the file and the reason, status 2, nothing written.
    fs.copyFileSync(pyramid, inWork('truncated.orbtiles'));
    fs.truncateSync(inWork('truncated.orbtiles'), Math.floor(fs.statSync(pyramid).size * 0.6));
    fs.copyFileSync(pyramid, inWork('hostile.orbtiles'));
    run(sqlite, [inWork('hostile.orbtiles'), "UPDATE tiles SET tile_data = x'89504e470d0a1a0a0000000d49484452' " +
        'WHERE zoom_level = 2 AND tile_column = 7 AND tile_row = 1']);
    for (const [name, args, reason] of [
        ['a budget below level 0', ['--tiles', pyramid, '--max-bytes', '1000'],
            /^polyorb-export: --max-bytes 1000 is smaller than the page with level 0 of .*checker\.orbtiles \(at least \d+ bytes\)$/],
        ['a truncated pyramid', ['--tiles', inWork('truncated.orbtiles')], /^polyorb-export: .*truncated\.orbtiles.*: /],
        ['a tile that is no picture', ['--tiles', inWork('hostile.orbtiles')],
            /^polyorb-export: .*hostile\.orbtiles: tile 2\/7\/1: /],
    ]) {
        const out = inWork('refused.html');
        const result = spawnSync(exporter, [...args, '-o', out], { encoding: 'utf8' });
        const lines = result.stderr.split('\n').filter((line) => line.length > 0 && !line.includes('\r'));
        check(result.status === 2 && lines.length === 1 && reason.test(lines[0]) && !fs.existsSync(out),
            `${name} is refused in one line (status ${result.status}): ${lines.join(' | ')}`);
    }

    const browser = await launchChromium(chromium);
    try {
        const decoder = await browser.newContext();
        const context = await browser.newContext({ viewport: { width: size, height: size } });
        async function open(file, fragment, delay = 0, budget = 0) {
            const page = await context.newPage();
            page.on('pageerror', (error) => check(false, `page error in ${path.basename(file)}: ${error.message}`));
            await page.addInitScript(([ms, bytes]) => {
                window.polyorbTileDecodeDelay = ms;
                window.polyorbTileTextureBudget = bytes;
            }, [delay, budget]);
            await page.goto(`file://${file}${fragment}`);
            await page.waitForFunction(() => performance.getEntriesByName('globe-drawn').length > 0);
            return page;
        }
        const state = (page) => page.evaluate(() => window.polyorbGlobe.tiles());
        // Every wanted tile drawn with its own texture, none on its way.
        const complete = (page) => page.waitForFunction(() => {
            const now = window.polyorbGlobe.tiles();
            return now.drawn > 0 && now.standIns === 0 && now.decoding === 0;
        }, null, { timeout: 60000 });
        const frame = async (page) => {
            await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
            return (await picturePixels(decoder, await page.screenshot())).rgba;
        };

        // Close above the surface: a level-3 texel about two pixels across.
        const closeView = '#view=20,-80,0.15';
        const full = await open(inWork('full.html'), closeView);
        await complete(full);
        const fullState = await state(full);
        const fine = patternOf(await frame(full), size);
        check(fullState.finest === 3 && fine.spread > 12 && fine.run >= 1 && fine.run <= 3,
            `zoomed in, the level 3 pattern resolves: level ${fullState.finest} drawn, luminance spread ` +
            `${fine.spread.toFixed(1)} (above 12), squares ${fine.run.toFixed(2)} px (1 to 3)`);
        const budgetPage = await open(inWork('budget.html'), closeView);
        await complete(budgetPage);
        const coarse = patternOf(await frame(budgetPage), size);
        check(coarse.spread < 5, `without level 3 the same view is flat: spread ${coarse.spread.toFixed(1)} (below 5)`);

        // Slowed decoding: the globe turns and zooms in while tiles come in; every frame is read
        // in its own task, by a hook after the globe, for background pixels inside the disc.
        const slow = await open(inWork('full.html'), '', 150);
        await slow.evaluate(installHoleRecord);
        await slow.keyboard.press('t');
        await slow.mouse.move(size / 2, size / 2);
        for (let notch = 0; notch < 24; ++notch) {
            await slow.mouse.wheel(0, -100);
            await slow.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        }
        await slow.keyboard.press('t');
        await slow.evaluate(() => window.polyorbGlobe.redraw());
        await complete(slow);
        const record = await slow.evaluate(() => window.holeRecord);
        const slowState = await state(slow);
        check(record.frames >= 40 && record.holes === 0 && record.standInFrames > 0 && slowState.finest >= 2,
            `decoding slowed: ${record.frames} frames, ${record.standInFrames} of them with ancestors standing in, ` +
            `the most background pixels inside the disc in one frame ${record.holes} (none), level ${slowState.finest} at the end`);

        // A flight around the globe close to the ground with 16 MiB of textures (48 tiles): they
        // stay within it in every frame, the least recently drawn deleted, and no frame has a hole.
        const budget = 16 << 20;
        const flight = await open(inWork('full.html'), '#view=0,-180,0.15', 0, budget);
        await flight.evaluate(installHoleRecord);
        await flight.evaluate(() => {
            const globe = window.polyorbGlobe;
            window.flightRecord = { most: 0, deleted: 0 };
            const deleteTexture = globe.gl.deleteTexture.bind(globe.gl);
            globe.gl.deleteTexture = (texture) => {
                window.flightRecord.deleted += 1;
                deleteTexture(texture);
            };
            globe.drawHooks.push(() => {
                window.flightRecord.most = Math.max(window.flightRecord.most, globe.tiles().textureBytes);
            });
        });
        for (const latitude of [0, 45]) {
            for (let longitude = -180; longitude < 180; longitude += 20) {
                await flight.evaluate((hash) => { location.hash = hash; }, `#view=${latitude},${longitude},0.15`);
                await complete(flight);
            }
        }
        const flown = await flight.evaluate(() => ({ ...window.flightRecord, ...window.polyorbGlobe.tiles(),
            holes: window.holeRecord.holes, frames: window.holeRecord.frames }));
        check(flown.budget === budget && flown.most <= budget && flown.decoded > 48 &&
            flown.deleted === flown.decoded - flown.resident && flown.holes === 0,
            `a flight of 36 views with a ${budget >> 20} MiB budget: at most ${(flown.most / (1 << 20)).toFixed(1)} MiB of ` +
            `textures, ${flown.decoded} tiles decoded, ${flown.deleted} deleted, ${flown.resident} held, ` +
            `no hole in ${flown.frames} frames (${flown.holes})`);
    } finally {
        await browser.close();
    }
}

runTest('tiled page test', 'polyorb-tiled-page-', main);
