// The .html export as people use a globe, in headless Chromium from file://, driven by real mouse,
// wheel, key and touch events:
//   - the default page is round and clean: level 8 smooth, a rim without facets (the same check
//     fails on the level-3 flat page of before);
//   - the camera cannot be lost: 100 wheel notches in and a pinch of 20x leave the frame filled by
//     the surface with the readout on the visible side; a drag of 1000 px down keeps the red north
//     cap up; arrow keys orbit, + zooms, Home goes back;
//   - a phone, 390 x 844 at 3x with touch, upright and on its side: the disc inside the window, no
//     text box over another, the hints of fingers;
//   - sharing: the saved PNG is the frame on screen; the fragment of a moved view opens the same
//     frame, as --view does; --turn turns from the start; full screen;
//   - no slow path: a 2000 x 1000 atlas uploaded at its size under WebGL 2 and as 2048 x 1024 under
//     WebGL 1 without the page reading pixels, every decoded picture let go; no readout during a
//     drag; a shader that does not compile named in the one-line failure;
//   - the policy: a script, an event handler, a form and a base address put into a copy of the
//     page by hand do nothing;
//   - the globe's accessible name and its buttons, reached by the keyboard.
// Usage: node globe_page_use_test.mjs NODE_MODULES EXPORTER MAKE_ATLAS
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { angleApart, check, discOf, inBoxes, launchChromium, parsePlace, picturePixels, run, runTest, writeBmp } from './browser_support.mjs';

const [modules, exporter, makeAtlas] = process.argv.slice(2);
const { chromium } = createRequire(path.join(modules, 'noop.js'))('playwright-core');
const size = 500;

// An equirectangular picture: red north of 60 degrees, blue south of -60, between them green
// with darker stripes every 30 degrees of longitude.
function writeCapsPicture(file) {
    writeBmp(file, 1024, 512, (x, y) => {
        const latitude = 90 - ((y + 0.5) / 512) * 180;
        if (latitude > 60) {
            return [230, 20, 20];
        }
        if (latitude < -60) {
            return [20, 20, 230];
        }
        return Math.floor(x / (1024 / 12)) % 2 === 0 ? [40, 170, 40] : [30, 110, 30];
    });
}
const isRed = (rgba, at) => rgba[at] > 60 && rgba[at] > 2.5 * Math.max(rgba[at + 1], rgba[at + 2]);

// The disc's rim: along 360 rays from its centroid, the distance to the last lit pixel.
function rimSpread(rgba, width, height, disc, excluded) {
    const radii = [];
    for (let step = 0; step < 360; ++step) {
        const [cx, cy] = [Math.cos((step * Math.PI) / 180), Math.sin((step * Math.PI) / 180)];
        let reach = 0;
        for (let r = disc.radius * 0.8; r < disc.radius * 1.2 && reach >= 0; r += 0.25) {
            const [x, y] = [Math.floor(disc.x + r * cx), Math.floor(disc.y + r * cy)];
            reach = excluded(x, y) ? -1 : reach;  // a ray through the text is left out
            const at = (y * width + x) * 4;
            if (reach >= 0 && x >= 0 && y >= 0 && x < width && y < height && Math.max(rgba[at], rgba[at + 1], rgba[at + 2]) > 8) {
                reach = r;
            }
        }
        if (reach >= 0) {
            radii.push(reach);
        }
    }
    return Math.max(...radii) - Math.min(...radii);
}

async function main(work) {
    const exportTo = (name, ...args) => {
        run(exporter, [...args, '-o', path.join(work, name)]);
        return path.join(work, name);
    };
    writeCapsPicture(path.join(work, 'caps.bmp'));
    const capsPage = exportTo('caps.html', '--png', '--from', path.join(work, 'caps.bmp'));
    const templatePage = exportTo('globe.html', '--title', 'Our <b>globe</b>');
    const facetedPage = exportTo('faceted.html', '--level', '3', '--flat', '--png', '--from', path.join(work, 'caps.bmp'));
    const viewPage = exportTo('view.html', '--png', '--from', path.join(work, 'caps.bmp'), '--view', '20,-120,2.3');
    const turnPage = exportTo('turn.html', '--level', '4', '--turn');
    run(makeAtlas, ['--size', '2000x1000', path.join(work, 'npot.bmp')]);
    const npotPage = exportTo('npot.html', '--level', '4', '--png', '--atlas', path.join(work, 'npot.bmp'));

    // The policy's copy: a script, an event handler, a form to the test's server and a base
    // address to it, put in by hand.
    const requests = [];
    const server = http.createServer((request, response) => {
        requests.push(request.url);
        response.writeHead(404);
        response.end();
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const serverAddress = `http://127.0.0.1:${server.address().port}`;
    const hostilePage = path.join(work, 'hostile.html');
    fs.writeFileSync(hostilePage, fs.readFileSync(templatePage, 'utf8')
        .replace('<title>', `<base href="${serverAddress}/base/"><title>`)
        .replace('</body>', '<script>document.title = "script ran";</script>\n' +
            '<svg><rect width="1" height="1" onclick="document.title = \'handler ran\'"/></svg>\n' +
            `<form id="leak" action="${serverAddress}/form" method="get"><input name="q" value="x">` +
            '<button id="send" type="submit">send</button></form>\n</body>'));

    const browser = await launchChromium(chromium);
    const decoder = await browser.newContext();
    const pixels = async (png) => (await picturePixels(decoder, png)).rgba;
    async function open(context, file, fragment = '') {
        const page = await context.newPage();
        page.on('pageerror', (error) => check(false, `page error in ${path.basename(file)}: ${error.message}`));
        await page.goto(`file://${file}${fragment}`);
        await page.waitForFunction(() => performance.getEntriesByName('globe-drawn').length > 0);
        return page;
    }
    const settled = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const frameOf = async (page) => {
        await settled(page);
        return pixels(await page.screenshot());
    };
    // The page's text and buttons; a pixel's margin for glyphs that reach past their box.
    const boxesOf = (page) => page.evaluate(() => [...document.querySelectorAll('pre, button, #failure')]
        .map((element) => element.getBoundingClientRect())
        .filter((box) => box.width > 0 && box.height > 0)
        .map((box) => [Math.floor(box.left), Math.floor(box.top), Math.ceil(box.right), Math.ceil(box.bottom)]));
    const withMargin = (boxes) => inBoxes(boxes.map(([x0, y0, x1, y1]) => [x0 - 1, y0 - 1, x1 + 1, y1 + 1]));
    const placeText = (page) => page.evaluate(() => document.getElementById('place').textContent);
    const hashOf = (page) => page.evaluate(() => location.hash);
    // Whether the state comes, polled for up to 20 s.
    const comes = (page, state, argument) => page.waitForFunction(state, argument, { timeout: 20000 }).then(() => true, () => false);
    const waitForHash = async (page, hash) => {
        if (!await comes(page, (wanted) => location.hash === wanted, hash)) {
            throw new Error(`the address never read ${hash}, but ${await hashOf(page)}`);
        }
    };
    // Pixels that differ, outside the boxes.
    function differing(a, b, width, height, excluded) {
        let count = 0;
        for (let y = 0; y < height; ++y) {
            for (let x = 0; x < width; ++x) {
                const at = (y * width + x) * 4;
                if (!excluded(x, y) && (a[at] !== b[at] || a[at + 1] !== b[at + 1] || a[at + 2] !== b[at + 2])) {
                    count += 1;
                }
            }
        }
        return count;
    }
    // Background pixels outside the boxes: the frame is filled when there are none.
    function background(rgba, width, height, excluded) {
        let count = 0;
        for (let y = 0; y < height; ++y) {
            for (let x = 0; x < width; ++x) {
                const at = (y * width + x) * 4;
                if (!excluded(x, y) && Math.max(rgba[at], rgba[at + 1], rgba[at + 2]) <= 8) {
                    count += 1;
                }
            }
        }
        return count;
    }

    try {
        const context = await browser.newContext({ viewport: { width: size, height: size }, acceptDownloads: true });

        // Round and clean by default; the rim check fails on a faceted globe. Measured 2.5 px at
        // level 8 smooth and 6.75 px at level 3 flat (the text boxes pull the disc's centre).
        const rimLimit = 4;
        for (const [name, file, round] of [['the default page', capsPage, true], ['a level-3 flat page', facetedPage, false]]) {
            const page = await open(context, file);
            const excluded = inBoxes(await boxesOf(page));
            const frame = await frameOf(page);
            const spread = rimSpread(frame, size, size, discOf(frame, size, size, excluded), excluded);
            check((spread <= rimLimit) === round, `${name}: the rim's radius varies by ${spread.toFixed(2)} px; ` +
                `round (at most ${rimLimit}) ${round ? 'as it must' : 'it is not, as the check must see'}`);
            if (round) {
                const facts = await page.evaluate(() => document.getElementById('facts').textContent);
                check(/Subdivision: 8\nRadius: 1.000\nSmooth: true/.test(facts), `the default page is level 8 smooth: ${JSON.stringify(facts)}`);
            }
            await page.close();
        }

        // 100 wheel notches in, then 50 more: the frame is the surface, the readout the point
        // below the camera.
        const page = await open(context, capsPage);
        const excluded = inBoxes(await boxesOf(page));
        await page.mouse.move(250, 250);
        for (const notches of [100, 50]) {
            for (let i = 0; i < notches; ++i) {
                await page.mouse.wheel(0, -100);
            }
            const frame = await frameOf(page);
            const place = parsePlace(await placeText(page));
            check(background(frame, size, size, excluded) === 0 && place !== null && Math.abs(place.latitude) < 0.3 &&
                angleApart(place.longitude, -90) < 0.3,
            `${notches} wheel notches in: ${background(frame, size, size, excluded)} background pixels, the centre reads ${await placeText(page)} (0, 90 W)`);
        }
        check(await comes(page, () => location.hash === '#view=0.00000,-90.00000,0.01'),
            `the camera stops 0.01 radii above the ground (${await hashOf(page)})`);

        // Arrow keys orbit, + zooms, Home goes back to the first frame.
        await page.keyboard.press('Home');
        const home = await frameOf(page);
        await page.keyboard.press('ArrowLeft');
        await page.keyboard.press('ArrowUp');
        await page.keyboard.press('+');
        const keyed = await comes(page, () => location.hash === '#view=10.00000,-100.00000,1.6');
        const moved = differing(home, await frameOf(page), size, size, excluded);
        await page.keyboard.press('Home');
        await page.mouse.move(250, 250);
        const back = await frameOf(page);
        check(keyed && moved > 1000 && differing(home, back, size, size, excluded) === 0,
            `arrow keys orbit and + zooms (${await hashOf(page)}, ${moved} pixels changed), and Home brings the first frame back`);

        // Drags down: north stays up, the red cap above the centre, none at the bottom of the disc.
        for (const pixelsDown of [60, 1000]) {
            await page.keyboard.press('Home');
            await page.mouse.move(250, 20);
            await page.mouse.down();
            await page.mouse.move(250, 20 + pixelsDown, { steps: 20 });
            await page.mouse.up();
            const frame = await frameOf(page);
            const disc = discOf(frame, size, size, excluded);
            let [count, sumY, bottom] = [0, 0, 0];
            for (let y = 0; y < size; ++y) {
                for (let x = 0; x < size; ++x) {
                    if (isRed(frame, (y * size + x) * 4) && !excluded(x, y)) {
                        count += 1;
                        sumY += y + 0.5;
                        bottom += Math.hypot(x + 0.5 - disc.x, y + 0.5 - (disc.y + 0.9 * disc.radius)) < 0.1 * disc.radius ? 1 : 0;
                    }
                }
            }
            const centroid = sumY / count;
            check(count > 1000 && centroid <= disc.y + 1 && bottom === 0, `a drag of ${pixelsDown} px down: ${count} red pixels, ` +
                `their centre ${(centroid - disc.y).toFixed(1)} px below the disc's (at most 1), ${bottom} at its bottom`);
        }
        // The readout waits for the drag to end.
        await page.keyboard.press('Home');
        await page.mouse.move(250, 250);
        const before = await placeText(page);
        await page.mouse.down();
        await page.mouse.move(300, 250, { steps: 5 });
        const during = await placeText(page);
        await page.mouse.up();
        const released = await placeText(page);
        await page.mouse.move(250, 250);
        const after = parsePlace(await placeText(page));
        check(during === before && released !== before && after !== null && angleApart(after.longitude, -140) < 0.3,
            `during a drag the readout stays ${JSON.stringify(during)}, then reads ${JSON.stringify(released)}, at the centre ${await placeText(page)} (140 W)`);
        await page.close();

        // A pinch of 20x from the first view.
        const touch = await browser.newContext({ viewport: { width: size, height: size }, hasTouch: true });
        const pinchPage = await open(touch, capsPage);
        const fingers = await touch.newCDPSession(pinchPage);
        for (let step = 0; step <= 19; ++step) {
            const half = 10 + step * 10;
            await fingers.send('Input.dispatchTouchEvent', { type: step === 0 ? 'touchStart' : 'touchMove',
                touchPoints: [{ id: 0, x: 250 - half, y: 250 }, { id: 1, x: 250 + half, y: 250 }] });
        }
        await fingers.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        // Twenty steps of the spread, each rounded to six digits.
        try {
            await pinchPage.waitForFunction(() => {
                const match = /^#view=0\.00000,-90\.00000,([\d.]+)$/.exec(location.hash);
                return match && Math.abs(Number(match[1]) - 0.1) < 1e-5;
            }, null, { timeout: 20000 });
        } catch (error) {
            throw new Error(`after a pinch of 20x the address reads ${await hashOf(pinchPage)}, not altitude 0.1`);
        }
        const pinched = await frameOf(pinchPage);
        const pinchBoxes = inBoxes(await boxesOf(pinchPage));
        await pinchPage.mouse.move(250, 250);
        const pinchPlace = parsePlace(await placeText(pinchPage));
        check(background(pinched, size, size, pinchBoxes) === 0 && pinchPlace !== null && angleApart(pinchPlace.longitude, -90) < 0.3,
            `a pinch of 20x: altitude 0.1, ${background(pinched, size, size, pinchBoxes)} background pixels, the centre reads ${await placeText(pinchPage)}`);
        await touch.close();

        // A phone upright and on its side: the disc inside the window, no box over another.
        for (const [width, height] of [[390, 844], [844, 390]]) {
            const phone = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
            const phonePage = await open(phone, templatePage);
            const boxes = await boxesOf(phonePage);
            const shot = await picturePixels(decoder, await phonePage.screenshot({ scale: 'css' }));
            const phoneExcluded = inBoxes(boxes);
            let [left, right, top, bottom] = [Infinity, -Infinity, Infinity, -Infinity];
            for (let y = 0; y < shot.height; ++y) {
                for (let x = 0; x < shot.width; ++x) {
                    const at = (y * shot.width + x) * 4;
                    if (!phoneExcluded(x, y) && Math.max(shot.rgba[at], shot.rgba[at + 1], shot.rgba[at + 2]) > 8) {
                        [left, right, top, bottom] = [Math.min(left, x), Math.max(right, x), Math.min(top, y), Math.max(bottom, y)];
                    }
                }
            }
            const inside = left > 0 && top > 0 && right < width - 1 && bottom < height - 1 && right - left > 0.7 * Math.min(width, height);
            const overlaps = boxes.filter((a, i) => boxes.some((b, j) => j > i && a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3]));
            const hints = await phonePage.evaluate(() => document.getElementById('hints').textContent);
            check(inside && overlaps.length === 0 && /finger/.test(hints) && !/Wheel|right drag/.test(hints),
                `${width} x ${height} at 3x with touch: the disc spans x ${left}..${right}, y ${top}..${bottom} inside the window; ` +
                `${overlaps.length} boxes over another; hints ${JSON.stringify(hints)}`);
            await phone.close();
        }

        // The saved picture is the frame on screen, after a move.
        const savePage = await open(context, capsPage);
        await savePage.mouse.move(200, 200);
        await savePage.mouse.down();
        await savePage.mouse.move(230, 220, { steps: 3 });
        await savePage.mouse.up();
        await savePage.mouse.wheel(0, 100);
        await waitForHash(savePage, '#view=20.00000,-120.00000,2.3');
        const shown = await frameOf(savePage);
        const saveBoxes = withMargin(await boxesOf(savePage));  // the readout's too
        const [download] = await Promise.all([savePage.waitForEvent('download'), savePage.click('#save')]);
        const saved = await picturePixels(decoder, fs.readFileSync(await download.path()));
        check(saved.width === size && saved.height === size && differing(saved.rgba, shown, size, size, saveBoxes) === 0,
            `the saved ${download.suggestedFilename()} (${saved.width} x ${saved.height}) is the frame on screen, ` +
            `${differing(saved.rgba, shown, size, size, saveBoxes)} pixels apart`);
        // The moved view's link, and --view of the same numbers, open the same frame.
        for (const [name, file, fragment] of [['its link', capsPage, await hashOf(savePage)], ['--view 20,-120,2.3', viewPage, '']]) {
            const linked = await open(context, file, fragment);
            const apart = differing(await frameOf(linked), shown, size, size, saveBoxes);
            check(apart === 0, `${name}${fragment ? ` (${fragment})` : ''} opens the same frame: ${apart} pixels apart`);
            await linked.close();
        }
        // Full screen and back.
        await savePage.click('#full');
        const filled = await comes(savePage, () => document.fullscreenElement === document.documentElement);
        await savePage.keyboard.press('f');
        const left = await comes(savePage, () => document.fullscreenElement === null);
        check(filled && left, `the Full screen button fills the screen (${filled}), F leaves it (${left})`);
        await savePage.close();

        // --turn turns the globe from the start, without input.
        const turning = await open(context, turnPage);
        check(await comes(turning, () => /^#view=0\.00000,-9[1-9]/.test(location.hash)),
            `--turn: the globe turns from the start, without input (${await hashOf(turning)})`);
        await turning.close();

        // The globe's name and its buttons, each reached by Tab and pressed by Enter.
        const named = await open(context, templatePage);
        const globes = await named.getByRole('img', { name: 'Our <b>globe</b>' }).count();
        const order = [];
        for (let i = 0; i < 5; ++i) {
            await named.keyboard.press('Tab');
            order.push(await named.evaluate(() => document.activeElement.id));
        }
        const labels = await named.evaluate(() => [...document.querySelectorAll('button')].map((b) => b.getAttribute('aria-label')));
        const modeBefore = await frameOf(named);
        await named.focus('#mode');
        await named.keyboard.press('Enter');
        const modeAfter = await frameOf(named);
        check(globes === 1 && order.join() === 'globe,mode,turn,save,full' && labels.every((label) => label && label.length > 3) &&
            differing(modeBefore, modeAfter, size, size, inBoxes(await boxesOf(named))) > 1000,
        `the globe is an image named by the title (${globes}), Tab reaches ${order.join(', ')}, the buttons are labelled, Enter on Mode changes the mode`);
        await named.close();

        // No slow path: the upload at the atlas's size (WebGL 2) or its powers of two (WebGL 1),
        // no pixels read by the page, every decoded picture closed.
        for (const webgl1 of [false, true]) {
            const spied = await browser.newContext({ viewport: { width: size, height: size } });
            await spied.addInitScript((only1) => {
                window.spy = { uploads: [], reads: 0, pictures: [] };
                if (only1) {
                    const getContext = HTMLCanvasElement.prototype.getContext;
                    HTMLCanvasElement.prototype.getContext = function (type, options) {
                        return type === 'webgl2' ? null : getContext.call(this, type, options);
                    };
                }
                // The decoded pictures handed to WebGL, and their sizes.
                for (const type of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
                    for (const name of ['texImage2D', 'texSubImage2D']) {
                        const upload = type.prototype[name];
                        type.prototype[name] = function (...args) {
                            const source = args[args.length - 1];
                            if (source instanceof ImageBitmap) {
                                const seen = `${source.width}x${source.height}`;
                                if (!window.spy.uploads.includes(seen)) {
                                    window.spy.uploads.push(seen);
                                }
                            }
                            return upload.apply(this, args);
                        };
                    }
                }
                const getImageData = CanvasRenderingContext2D.prototype.getImageData;
                CanvasRenderingContext2D.prototype.getImageData = function (...args) {
                    window.spy.reads += 1;
                    return getImageData.apply(this, args);
                };
                const createImageBitmap = window.createImageBitmap;
                window.createImageBitmap = async (...args) => {
                    const picture = await createImageBitmap(...args);
                    window.spy.pictures.push(picture);
                    return picture;
                };
            }, webgl1);
            const spiedPage = await open(spied, npotPage);
            const spy = await spiedPage.evaluate(() => ({ uploads: window.spy.uploads, reads: window.spy.reads,
                open: window.spy.pictures.filter((picture) => picture.width !== 0).length, pictures: window.spy.pictures.length }));
            const expected = webgl1 ? '2048x1024' : '2000x1000';
            check(spy.uploads.join() === expected && spy.reads === 0 && spy.open === 0,
                `WebGL ${webgl1 ? 1 : 2}, a 2000 x 1000 atlas: uploaded as ${spy.uploads.join()} (${expected}), ${spy.reads} pixel reads ` +
                `by the page, ${spy.open} of ${spy.pictures} decoded pictures still held`);
            await spied.close();
        }

        // A shader that does not compile: the compiler's words in the page's one line.
        const broken = await browser.newContext({ viewport: { width: size, height: size } });
        await broken.addInitScript(() => {
            for (const type of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
                const shaderSource = type.prototype.shaderSource;
                type.prototype.shaderSource = function (shader, source) {
                    return shaderSource.call(this, shader, `${source}\nvoid broken() { undeclaredThing = 1.0; }`);
                };
            }
        });
        const brokenPage = await broken.newPage();
        await brokenPage.goto(`file://${templatePage}`);
        await brokenPage.waitForFunction(() => document.getElementById('failure') !== null);
        const line = await brokenPage.evaluate(() => {
            const failure = document.getElementById('failure');
            return { text: failure.textContent, height: failure.getBoundingClientRect().height };
        });
        check(/undeclaredThing/.test(line.text) && !line.text.includes('\n') && line.height <= 15,
            `a shader that does not compile: ${JSON.stringify(line.text)} in one line`);
        await broken.close();

        // The copy with a script, a handler, a form and a base address put in by hand.
        const hostile = await browser.newContext({ viewport: { width: size, height: size } });
        const hostileView = await open(hostile, hostilePage);
        const violations = await hostileView.evaluate(() => {
            window.refused = [];
            document.addEventListener('securitypolicyviolation', (event) => window.refused.push(event.violatedDirective));
            document.querySelector('rect').dispatchEvent(new MouseEvent('click', { bubbles: true }));
            return document.title;
        });
        await hostileView.click('#send', { noWaitAfter: true });
        await hostileView.waitForFunction(() => window.refused.some((directive) => directive.startsWith('form-action')));
        const state = await hostileView.evaluate(() => ({ title: document.title, base: document.baseURI, url: location.href }));
        check(state.title === 'Our <b>globe</b>' && violations === state.title && state.base.startsWith('file:') &&
            state.url.startsWith('file:') && requests.length === 0,
        `a copy with a script, a handler, a form and a base put in: the title stays ${JSON.stringify(state.title)}, ` +
            `the base ${state.base.slice(0, 7)}…, the form refused, ${requests.length} requests reached the server; the globe still drawn`);
        await hostile.close();
        await context.close();
    } finally {
        await browser.close();
        server.close();
    }
}

runTest('globe page use test', 'polyorb-globe-use-', main);
