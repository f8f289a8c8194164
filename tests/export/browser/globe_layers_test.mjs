// The page's GeoJSON layers in headless Chromium, from file://, driven by real mouse and key events:
//   - a LineString along a meridian and one along the equator land on the bands of an atlas
//     made from a picture that has those two lines (the same page without --geojson shows them);
//   - a point is drawn where the page's own readout names its latitude and longitude, its name
//     beside it as text (markup in it stays text, a script in it does not run), hidden once the
//     point is on the far side;
//   - G and the Grid button show the graticule and take it away again;
//   - a million points, and two hundred thousand lines, are drawn.
// Usage: node globe_layers_test.mjs NODE_MODULES EXPORTER
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { bandLines, check, checkLinesOnBands, isYellow, launchChromium, parsePlace, pixelsOf, run, runTest,
    webgl1Only, writeBandPicture } from './browser_support.mjs';

const [modules, exporter] = process.argv.slice(2);
const { chromium } = createRequire(path.join(modules, 'noop.js'))('playwright-core');
const size = 500;
const pixelsWhere = (rgba, test) => pixelsOf(rgba, size, test);

const place = { latitude: 20, longitude: -100 };
const name = 'Place <b>one</b> & </script><script>window.ran = true</script>';
const lineCollection = JSON.stringify({ type: 'FeatureCollection', features: [...bandLines,
    { type: 'Feature', properties: { name }, geometry: { type: 'Point', coordinates: [place.longitude, place.latitude] } },
] });

const isMagenta = (r, g, b) => r > 200 && b > 200 && g < 80;
const isGraticule = (r, g, b) => b > 200 && r < 120 && g > 100 && g < 180;

async function main(work) {
    writeBandPicture(path.join(work, 'bands.bmp'));
    fs.writeFileSync(path.join(work, 'lines.json'), lineCollection);
    const exportTo = (file, ...args) => {
        // Without the wire, which runs along the equator.
        run(exporter, ['--level', '8', '--smooth', '--no-wire', '--png', '--from', path.join(work, 'bands.bmp'), ...args, '-o', path.join(work, file)]);
        return path.join(work, file);
    };
    const plainPage = exportTo('plain.html');
    const linesPage = exportTo('lines.html', '--geojson', path.join(work, 'lines.json'));
    const million = Array.from({ length: 1000000 }, (_, i) => `[${(i % 3600) / 20 - 90},${Math.floor(i / 3600) / 4 - 30}]`);
    fs.writeFileSync(path.join(work, 'million.json'), `{"type":"MultiPoint","coordinates":[${million.join(',')}]}`);
    // Two hundred thousand short lines in a grid over the front.
    const short = Array.from({ length: 200000 }, (_, i) => {
        const [longitude, latitude] = [(i % 500) * 0.24 - 150, Math.floor(i / 500) * 0.25 - 50];
        return `{"type":"Feature","properties":null,"geometry":{"type":"LineString","coordinates":` +
            `[[${longitude},${latitude}],[${longitude + 0.1},${latitude + 0.1}]]}}`;
    });
    fs.writeFileSync(path.join(work, 'short.json'), `{"type":"FeatureCollection","features":[${short.join(',')}]}`);
    const shortPage = run(exporter, ['--geojson', path.join(work, 'short.json'), '-o', path.join(work, 'short.html')]) &&
        path.join(work, 'short.html');
    const millionPage = run(exporter, ['--geojson', path.join(work, 'million.json'), '-o', path.join(work, 'million.html')]) &&
        path.join(work, 'million.html');

    const browser = await launchChromium(chromium);
    const open = async (file, context = browser) => {
        const page = await context.newPage({ viewport: { width: size, height: size } });
        page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
        await page.goto(`file://${file}`);
        await page.waitForFunction(() => performance.getEntriesByName('globe-drawn').length > 0);
        return page;
    };
    const decoder = await browser.newPage();
    const frameOf = async (page) => {
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        const png = (await page.screenshot()).toString('base64');
        return Buffer.from(await decoder.evaluate(async (base64) => {
            const image = await createImageBitmap(new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))]));
            const canvas = new OffscreenCanvas(image.width, image.height);
            const context = canvas.getContext('2d');
            context.drawImage(image, 0, 0);
            return Array.from(context.getImageData(0, 0, image.width, image.height).data);
        }, png));
    };
    try {
        // The lines on the picture's lines.
        const plain = await frameOf(await open(plainPage));
        const page = await open(linesPage);
        const drawn = await frameOf(page);
        checkLinesOnBands('Chromium', plain, drawn, size);

        // The point where the readout names its place, its name beside it as text.
        const marks = pixelsWhere(drawn, isMagenta);
        const markX = marks.reduce((sum, [x]) => sum + x, 0) / marks.length + 0.5;
        const markY = marks.reduce((sum, [, y]) => sum + y, 0) / marks.length + 0.5;
        await page.mouse.move(markX, markY);
        const text = await page.evaluate(() => document.getElementById('place').textContent);
        const read = parsePlace(text);
        check(marks.length > 0 && read !== null && Math.abs(read.latitude - place.latitude) < 0.5 &&
            Math.abs(read.longitude - place.longitude) < 0.5,
        `the mark (${marks.length} pixels at ${markX.toFixed(1)}, ${markY.toFixed(1)}) is where the readout says "${text}"`);
        const label = await page.evaluate(() => {
            const element = document.querySelector('.label');
            const box = element.getBoundingClientRect();
            return { text: element.textContent, children: element.children.length, left: box.left, top: box.top,
                shown: element.style.display !== 'none', ran: window.ran === true,
                scripts: document.scripts.length };
        });
        // The template's five script elements (facts, .glb, layers, lines, the script), no more.
        check(label.text === name && label.children === 0 && !label.ran && label.scripts === 5,
            `the label is the name as text (${JSON.stringify(label.text)}, ${label.children} elements in it, ` +
            `its script ${label.ran ? 'ran' : 'did not run'}, ${label.scripts} script elements)`);
        check(label.shown && Math.abs(label.left - markX - 5) < 3 && Math.abs(label.top - markY + 6) < 3,
            `the label stands beside its mark (${label.left.toFixed(1)}, ${label.top.toFixed(1)})`);
        await page.close();
        // Seen from over the opposite place the point is on the far side.
        const opposite = await open(exportTo('opposite.html', '--geojson', path.join(work, 'lines.json'),
            '--view', `${-place.latitude},${place.longitude + 180},2`));
        const behind = await frameOf(opposite);
        const hidden = await opposite.evaluate(() => document.querySelector('.label').style.display === 'none');
        check(hidden && pixelsWhere(behind, isMagenta).length === 0, 'on the far side the mark and its label are hidden');
        await opposite.close();

        // G and the Grid button.
        const gridPage = await open(linesPage);
        const before = await frameOf(gridPage);
        await gridPage.keyboard.press('g');
        const grid = await frameOf(gridPage);
        const gridPixels = pixelsWhere(grid, isGraticule).length;
        await gridPage.keyboard.press('G');
        const after = await frameOf(gridPage);
        await gridPage.click('#graticule');
        const clicked = pixelsWhere(await frameOf(gridPage), isGraticule).length;
        check(pixelsWhere(before, isGraticule).length === 0 && gridPixels > 2000 && after.equals(before) &&
            clicked === gridPixels, `G shows the graticule (${gridPixels} pixels), G again hides it, Grid shows it ` +
            `(${clicked} pixels)`);
        await gridPage.close();

        // A million points, drawn.
        const many = await open(millionPage);
        const manyMarks = pixelsWhere(await frameOf(many), isMagenta).length;
        check(manyMarks > 10000, `a million points are drawn (${manyMarks} mark pixels)`);
        await many.close();
        const shortLines = await open(shortPage);
        const shortFrame = await frameOf(shortLines);
        const shortPixels = pixelsWhere(shortFrame, isYellow).length;
        check(shortPixels > 10000, `two hundred thousand lines are drawn (${shortPixels} line pixels)`);
        await shortLines.close();
        // WebGL 1 without 32-bit indices cannot index 400000 points: a strip a line, the same frame.
        const webgl1 = await browser.newContext({ viewport: { width: size, height: size } });
        await webgl1.addInitScript(webgl1Only);
        const stripFrame = await frameOf(await open(shortPage, webgl1));
        let apart = 0;
        for (let at = 0; at < shortFrame.length; at += 4) {
            apart += isYellow(...shortFrame.subarray(at, at + 3)) !== isYellow(...stripFrame.subarray(at, at + 3)) ? 1 : 0;
        }
        check(apart === 0, `WebGL 1 with 16-bit indices draws the same lines, a strip each (${apart} pixels apart)`);
        await webgl1.close();
    } finally {
        await browser.close();
    }
}

runTest('globe layers test', 'polyorb-layers-', main);
