// The page from a tile pyramid in Debian's Firefox ESR on an X server of its own, driven through
// WebDriver BiDi (firefox_support.mjs), every connection sent to the counting proxy:
//   - zoomed in, the deepest level's one-texel pattern resolves; a page whose budget leaves that
//     level out shows none of it in the same view;
//   - with each tile's decoding slowed, no frame drawn while the globe turns and zooms in and the
//     tiles come in shows the background inside the disc, and ancestors stood in.
// Usage: node --experimental-websocket tiled_page_firefox.mjs EXPORTER MAKE_ATLAS
import fs from 'node:fs';
import path from 'node:path';
import { check, findOnPath, run, runTest } from './browser_support.mjs';
import { ownScreen, profilePrefs, startFirefoxBidi } from './firefox_support.mjs';
import { factsOf, installHoleRecord, makeCheckerPyramid, patternOf } from './tiled_page_support.mjs';

const [exporter, makeAtlas] = process.argv.slice(2);
const size = 500;

async function main(work) {
    const pyramid = makeCheckerPyramid(work, makeAtlas);
    const fullPage = path.join(work, 'full.html');
    run(exporter, ['--tiles', pyramid, '-o', fullPage]);
    const budgetPage = path.join(work, 'budget.html');
    run(exporter, ['--tiles', pyramid, '--max-bytes', String(fs.statSync(fullPage).size - 1), '-o', budgetPage]);
    if (factsOf(budgetPage).tiles.levels !== 3) {
        throw new Error('the budget page does not leave level 3 out');
    }

    const { requests, port, display, log, stop: stopScreen } = await ownScreen(work, 1000, 1000);
    const firefox = await startFirefoxBidi(findOnPath(['firefox-esr', 'firefox']), work, display,
        profilePrefs(port, { 'remote.active-protocols': 1 }), log);
    const complete = "(() => { const now = window.polyorbGlobe.tiles(); return now.drawn > 0 && now.standIns === 0 && now.decoding === 0; })()";
    try {
        await firefox.viewport(size, size);
        const patterns = [];
        for (const file of [fullPage, budgetPage]) {
            await firefox.openGlobe(`file://${file}#view=20,-80,0.15`);
            await firefox.waitFor(complete, `drew every tile of ${path.basename(file)}`);
            patterns.push({ ...patternOf(await firefox.settledShot(), size),
                finest: (await firefox.evaluate('window.polyorbGlobe.tiles()')).finest });
        }
        const [fine, coarse] = patterns;
        check(fine.finest === 3 && fine.spread > 12 && fine.run >= 1 && fine.run <= 3,
            `Firefox: zoomed in, the level 3 pattern resolves: level ${fine.finest} drawn, luminance spread ` +
            `${fine.spread.toFixed(1)} (above 12), squares ${fine.run.toFixed(2)} px (1 to 3)`);
        check(coarse.spread < 5, `Firefox: without level 3 the same view is flat: spread ${coarse.spread.toFixed(1)} (below 5)`);

        // Slowed decoding, set before the page's script runs.
        await firefox.send('script.addPreloadScript', { functionDeclaration: '() => { window.polyorbTileDecodeDelay = 150; }' });
        await firefox.openGlobe(`file://${fullPage}`);
        await firefox.evaluate(`(${installHoleRecord.toString()})()`);
        await firefox.evaluate("(document.getElementById('turn').click(), true)");
        for (let notch = 0; notch < 24; ++notch) {
            await firefox.actions([{ type: 'wheel', id: 'wheel', actions: [{ type: 'scroll', x: 250, y: 250, deltaX: 0, deltaY: -100 }] }]);
            await firefox.settle();
        }
        await firefox.evaluate("(document.getElementById('turn').click(), window.polyorbGlobe.redraw(), true)");
        await firefox.waitFor(complete, 'drew every tile while slowed');
        const record = await firefox.evaluate('window.holeRecord');
        const finest = (await firefox.evaluate('window.polyorbGlobe.tiles()')).finest;
        check(record.frames >= 40 && record.holes === 0 && record.standInFrames > 0 && finest >= 2,
            `Firefox: decoding slowed: ${record.frames} frames, ${record.standInFrames} of them with ancestors standing in, ` +
            `the most background pixels inside the disc in one frame ${record.holes} (none), level ${finest} at the end`);
        check(requests.length === 0, `Firefox: no request reached the proxy (${requests.length}) ${requests.slice(0, 3).join(', ')}`);
    } finally {
        await firefox.close();
        stopScreen();
    }
}

runTest('Firefox tiled page test', 'polyorb-firefox-tiled-', main);
