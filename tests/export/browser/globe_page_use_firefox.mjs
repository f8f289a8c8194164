// The page as people use a globe, in Debian's Firefox ESR on an X server of its own, driven by
// WebDriver BiDi input actions (wheel, mouse, two touch points) and read by its scripts and
// viewport shots; every connection goes to the counting proxy of the other Firefox test:
//   - 100 wheel notches in and a pinch of 20x: the frame filled by the surface, the readout the
//     point below the camera; a drag of 1000 px down: the red north cap up;
//   - a phone, 390 x 844 at 3x with a coarse pointer: the disc inside the window, no text box over
//     another, the hints of fingers;
//   - the saved PNG is the frame shown; the link of the moved view opens the same frame;
//   - a copy of the page with a script and a form put in by hand runs neither.
// Usage: node --experimental-websocket globe_page_use_firefox.mjs EXPORTER
import fs from 'node:fs';
import path from 'node:path';
import { angleApart, check, discOf, findOnPath, inBoxes, parsePlace, run, runTest, writeBmp } from './browser_support.mjs';
import { ownScreen, profilePrefs, rgbaOfPng, sleep, startFirefoxBidi } from './firefox_support.mjs';

const [exporter] = process.argv.slice(2);
const size = 500;

const isRed = (rgba, at) => rgba[at] > 60 && rgba[at] > 2.5 * Math.max(rgba[at + 1], rgba[at + 2]);
function count(rgba, width, height, excluded, test) {
    let found = 0;
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            found += !excluded(x, y) && test((y * width + x) * 4, x, y) ? 1 : 0;
        }
    }
    return found;
}

async function main(work) {
    const downloads = path.join(work, 'downloads');
    fs.mkdirSync(downloads);
    writeBmp(path.join(work, 'caps.bmp'), 1024, 512, (x, y) => {
        const latitude = 90 - ((y + 0.5) / 512) * 180;
        return latitude > 60 ? [230, 20, 20] : latitude < -60 ? [20, 20, 230] : [40, 170, 40];
    });
    const capsPage = path.join(work, 'caps.html');
    run(exporter, ['--png', '--from', path.join(work, 'caps.bmp'), '-o', capsPage]);
    const hostilePage = path.join(work, 'hostile.html');
    const leak = 'http://127.0.0.1:9/form';  // through the proxy, which would count it
    fs.writeFileSync(hostilePage, fs.readFileSync(capsPage, 'utf8').replace('</body>',
        `<script>document.title = "script ran";</script><form id="leak" action="${leak}" method="get">` +
        '<button id="send" type="submit">send</button></form>\n</body>'));

    const { requests, port, display, log, stop: stopScreen } = await ownScreen(work, 1400, 2700);
    const prefs = profilePrefs(port, {
        'browser.download.dir': downloads,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.start_downloads_in_tmp_dir': false,
        'remote.active-protocols': 1,
        // A touch screen's pointer: the page's hints of fingers.
        'ui.primaryPointerCapabilities': 1,
    });
    const firefox = await startFirefoxBidi(findOnPath(['firefox-esr', 'firefox']), work, display, prefs, log);
    const mouse = (steps) => ({ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: steps });
    const boxes = () => firefox.evaluate(`[...document.querySelectorAll('pre, button')].map((e) => e.getBoundingClientRect())
        .filter((b) => b.width > 0 && b.height > 0).map((b) => [Math.floor(b.left) - 1, Math.floor(b.top) - 1, Math.ceil(b.right) + 1, Math.ceil(b.bottom) + 1])`);
    const place = () => firefox.evaluate("document.getElementById('place').textContent");
    const lit = (rgba) => (at) => Math.max(rgba[at], rgba[at + 1], rgba[at + 2]) > 8;
    try {
        await firefox.viewport(size, size);
        await firefox.openGlobe(`file://${capsPage}`);
        const excluded = inBoxes(await boxes());

        // 100 wheel notches in.
        const notches = Array.from({ length: 100 }, () => ({ type: 'scroll', x: 250, y: 250, deltaX: 0, deltaY: -100 }));
        await firefox.actions([{ type: 'wheel', id: 'wheel', actions: notches }]);
        await firefox.waitFor("location.hash === '#view=0.00000,-90.00000,0.01'", 'reached the lowest altitude');
        await firefox.actions([mouse([{ type: 'pointerMove', x: 250, y: 251 }, { type: 'pointerMove', x: 250, y: 250 }])]);
        const low = await firefox.settledShot();
        const lowPlace = parsePlace(await place());
        const background = count(low, size, size, excluded, (at) => !lit(low)(at));
        check(background === 0 && lowPlace !== null && Math.abs(lowPlace.latitude) < 0.3 && angleApart(lowPlace.longitude, -90) < 0.3,
            `Firefox: 100 wheel notches in: ${background} background pixels, the centre reads ${await place()}`);

        // A drag of 1000 px down from the first view, in a window tall enough for it: the red cap
        // up, none at the disc's bottom.
        const tall = 1100;
        await firefox.viewport(size, tall);
        await firefox.openGlobe(`file://${capsPage}`);
        await firefox.actions([mouse([{ type: 'pointerMove', x: 250, y: 50 }, { type: 'pointerDown', button: 0 },
            ...Array.from({ length: 20 }, (_, i) => ({ type: 'pointerMove', x: 250, y: 50 + (i + 1) * 50 })), { type: 'pointerUp', button: 0 },
            { type: 'pointerMove', x: 5, y: 550 }])]);
        await firefox.waitFor("location.hash.startsWith('#view=90.00000')", 'reached the pole');
        const tallExcluded = inBoxes(await boxes());
        const pole = await firefox.settledShot();
        const disc = discOf(pole, size, tall, tallExcluded);
        let [red, sumY] = [0, 0];
        const bottom = count(pole, size, tall, tallExcluded, (at, x, y) => {
            if (isRed(pole, at)) {
                red += 1;
                sumY += y + 0.5;
            }
            return isRed(pole, at) && Math.hypot(x + 0.5 - disc.x, y + 0.5 - (disc.y + 0.9 * disc.radius)) < 0.1 * disc.radius;
        });
        check(red > 1000 && sumY / red <= disc.y + 1 && bottom === 0,
            `Firefox: a drag of 1000 px down: ${red} red pixels centred ${(sumY / red - disc.y).toFixed(1)} px below the disc's centre, ${bottom} at its bottom`);

        // A pinch of 20x from the first view.
        await firefox.viewport(size, size);
        await firefox.openGlobe(`file://${capsPage}`);
        const finger = (id, sign) => ({ type: 'pointer', id, parameters: { pointerType: 'touch' }, actions: [
            { type: 'pointerMove', x: 250 + sign * 10, y: 250 }, { type: 'pointerDown', button: 0 },
            ...Array.from({ length: 19 }, (_, i) => ({ type: 'pointerMove', x: 250 + sign * (20 + i * 10), y: 250 })),
            { type: 'pointerUp', button: 0 }] });
        await firefox.actions([finger('one', -1), finger('two', 1)]);
        await firefox.waitFor("Math.abs((/^#view=0\\.00000,-90\\.00000,([\\d.]+)$/.exec(location.hash) || [0, 9])[1] - 0.1) < 1e-5", 'zoomed to 0.1 by the pinch');
        const pinched = await firefox.settledShot();
        const pinchBackground = count(pinched, size, size, excluded, (at) => !lit(pinched)(at));
        check(pinchBackground === 0, `Firefox: a pinch of 20x: altitude 0.1, ${pinchBackground} background pixels`);

        // The saved picture is the frame shown; the link of the view opens the same frame.
        await firefox.openGlobe(`file://${capsPage}`);
        await firefox.actions([mouse([{ type: 'pointerMove', x: 200, y: 200 }, { type: 'pointerDown', button: 0 },
            { type: 'pointerMove', x: 215, y: 210 }, { type: 'pointerMove', x: 230, y: 220 }, { type: 'pointerUp', button: 0 },
            { type: 'pointerMove', x: 10, y: 250 }])]);
        await firefox.waitFor("location.hash === '#view=20.00000,-120.00000,2'", 'kept the view in the address');
        const shown = await firefox.settledShot();
        const shownBoxes = inBoxes(await boxes());
        const button = await firefox.evaluate("(({ x, y, width, height }) => [x + width / 2, y + height / 2])(document.getElementById('save').getBoundingClientRect())");
        await firefox.actions([mouse([{ type: 'pointerMove', x: Math.round(button[0]), y: Math.round(button[1]) },
            { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }, { type: 'pointerMove', x: 10, y: 250 }])]);
        let savedFile = null;
        for (let i = 0; i < 600 && savedFile === null; ++i) {
            const names = fs.readdirSync(downloads).filter((name) => name.endsWith('.png'));
            savedFile = names.length > 0 && !fs.readdirSync(downloads).some((name) => name.endsWith('.part')) ? path.join(downloads, names[0]) : null;
            await sleep(50);
        }
        const saved = savedFile && rgbaOfPng(fs.readFileSync(savedFile));
        const apart = saved ? count(saved, size, size, shownBoxes, (at) => saved[at] !== shown[at] || saved[at + 1] !== shown[at + 1] || saved[at + 2] !== shown[at + 2]) : -1;
        check(saved !== null && saved.length === shown.length && apart === 0,
            `Firefox: the saved ${savedFile && path.basename(savedFile)} is the frame shown (${apart} pixels apart)`);
        await firefox.openGlobe(`file://${capsPage}#view=20.00000,-120.00000,2`);
        const linked = await firefox.settledShot();
        const linkApart = count(linked, size, size, shownBoxes, (at) => linked[at] !== shown[at] || linked[at + 1] !== shown[at + 1] || linked[at + 2] !== shown[at + 2]);
        check(linkApart === 0, `Firefox: the link of the moved view opens the same frame (${linkApart} pixels apart)`);

        // A copy with a script and a form put in: neither runs nor sends.
        await firefox.openGlobe(`file://${hostilePage}`);
        await firefox.evaluate("(window.refused = [], document.addEventListener('securitypolicyviolation', (e) => window.refused.push(e.violatedDirective)), document.getElementById('send').click(), true)");
        await firefox.waitFor("window.refused.some((directive) => directive.startsWith('form-action'))", 'refused the form');
        const title = await firefox.evaluate('document.title');
        check(title === 'caps' && requests.length === 0, `Firefox: a copy with a script and a form put in: the title stays ${JSON.stringify(title)}, ` +
            `the form refused, ${requests.length} requests reached the proxy`);

        // A phone upright: the disc inside the window, no box over another, the hints of fingers.
        await firefox.viewport(390, 844, 3);
        await firefox.openGlobe(`file://${capsPage}`);
        const phoneBoxes = await boxes();
        const phoneShot = await firefox.settledShot();
        const [width, height] = [390 * 3, 844 * 3];
        const phoneExcluded = inBoxes(phoneBoxes.map((box) => box.map((value) => value * 3)));
        let [left, right] = [Infinity, -Infinity];
        count(phoneShot, width, height, phoneExcluded, (at, x) => {
            if (lit(phoneShot)(at)) {
                [left, right] = [Math.min(left, x), Math.max(right, x)];
            }
            return false;
        });
        const overlaps = phoneBoxes.filter((a, i) => phoneBoxes.some((b, j) => j > i && a[0] + 1 < b[2] - 1 && b[0] + 1 < a[2] - 1 && a[1] + 1 < b[3] - 1 && b[1] + 1 < a[3] - 1));
        const hints = await firefox.evaluate("document.getElementById('hints').textContent");
        check(phoneShot.length === width * height * 4 && left > 0 && right < width - 1 && right - left > 0.7 * width && overlaps.length === 0 && /finger/.test(hints),
            `Firefox: 390 x 844 at 3x: the disc spans ${left}..${right} of ${width} device pixels, ${overlaps.length} boxes over another, hints ${JSON.stringify(hints)}`);
    } finally {
        await firefox.close();
        stopScreen();
    }
}

runTest('Firefox globe page use test', 'polyorb-firefox-use-', main);
