// The .html export in headless Chromium, opened from file:// with every other request refused
// and counted, driven by real mouse and key events:
//   - what is inside: the .glb of the same options byte for byte, valid, and no web address;
//   - the first frame against the viewer's own screenshot (PNG, JPEG and a 1500 x 700 atlas that
//     is scaled as the viewer's gluBuild2DMipmaps scales it), the overlay's
//     counts, the three render modes of D against the viewer's, zoom by right drag and wheel;
//   - the latitude and longitude read out under the pointer, also after an orbit;
//   - over the north pole, colours along circles that must be the picture's at their longitudes,
//     and the same check failing on a latitude-longitude sphere of as many triangles;
//   - one finger orbits and two zoom, as on a phone;
//   - WebGL 1 without 32-bit indices, a device that takes smaller textures than the atlas, and a
//     browser without WebGL.
// Usage: node globe_page_test.mjs BUILD_DIR SOURCE_DIR NODE_MODULES EXPORTER VALIDATOR_SCRIPT
//            VALIDATOR_MODULES MAKE_ATLAS
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { angleApart, check, compare, discLimit, discOf, failed, fixed, inBoxes, launchChromium, meanLimit,
    parsePlace, picturePixels, run, runTest, skipWithoutModules, viewerOverlay, webgl1Only, writeBmp } from './browser_support.mjs';

const [build, source, modules, exporter, validatorScript, validatorModules, makeAtlas] = process.argv.slice(2);
skipWithoutModules(modules, validatorModules);
const { chromium } = createRequire(path.join(modules, 'noop.js'))('playwright-core');
const size = 500;  // the viewer's window and the browser's viewport
const tangent = Math.tan(Math.PI / 8);  // half the 45-degree field of view

// The glb inside a page, and a page with another glb in its place.
const glbPattern = /(<script type="application\/octet-stream" id="globe-glb">)([^<]*)(<\/script>)/;
const glbOfPage = (html) => Buffer.from(html.match(glbPattern)[2], 'base64');
const withGlb = (html, glb) => html.replace(glbPattern, (_, open, __, close) => open + glb.toString('base64') + close);

function glbJson(glb) {
    const length = glb.readUInt32LE(12);
    return JSON.parse(glb.subarray(20, 20 + length).toString('utf8'));
}

// A picture for the view from above the north pole: above 60 degrees of latitude the hue is the
// longitude (red at -180, round the colour wheel eastwards); below, dark grey.
const capLatitude = 60;
function hueColour(hue) {
    const h = (((hue % 360) + 360) % 360) / 60;
    const x = 1 - Math.abs((h % 2) - 1);
    const [r, g, b] = [[1, x, 0], [x, 1, 0], [0, 1, x], [0, x, 1], [x, 0, 1], [1, 0, x]][Math.floor(h)];
    return [r, g, b].map((c) => Math.round(c * 255));
}
function hueOf([r, g, b]) {
    const max = Math.max(r, g, b);
    const min = Math.min(r, g, b);
    if (max - min < 1) {
        return NaN;
    }
    let hue;
    if (max === r) {
        hue = ((g - b) / (max - min)) % 6;
    } else if (max === g) {
        hue = (b - r) / (max - min) + 2;
    } else {
        hue = (r - g) / (max - min) + 4;
    }
    return (hue * 60 + 360) % 360;
}
function writePolePicture(file, width, height) {
    writeBmp(file, width, height, (x, y) => {
        const latitude = 90 - ((y + 0.5) / height) * 180;
        const longitude = ((x + 0.5) / width) * 360 - 180;
        return latitude > capLatitude ? hueColour(longitude + 180) : [60, 60, 60];
    });
}

// A latitude-longitude sphere as globe libraries build it (three.js's SphereGeometry): rows of
// quads between the poles, each pole a row of vertices at the middle of their segments, the
// picture spread over it by longitude and latitude. Written as a .glb the page reads.
function latLonGlb(columns, rows, picture) {
    const positions = [];
    const texCoords = [];
    for (let row = 0; row <= rows; ++row) {
        for (let column = 0; column <= columns; ++column) {
            const pole = row === 0 || row === rows;
            const u = (column + (pole ? 0.5 : 0)) / columns;
            const latitude = (Math.PI / 2) * (1 - (2 * row) / rows);
            const longitude = 2 * Math.PI * u - Math.PI;
            positions.push(Math.cos(latitude) * Math.cos(longitude), Math.cos(latitude) * Math.sin(longitude),
                Math.sin(latitude));
            texCoords.push(u, row / rows);
        }
    }
    const at = (row, column) => row * (columns + 1) + column;
    const triangles = [];
    for (let row = 0; row < rows; ++row) {
        for (let column = 0; column < columns; ++column) {
            const [a, b, c, d] = [at(row, column), at(row + 1, column), at(row + 1, column + 1), at(row, column + 1)];
            if (row !== rows - 1) {
                triangles.push(a, b, c);  // counter-clockwise seen from outside
            }
            if (row !== 0) {
                triangles.push(a, c, d);
            }
        }
    }
    const parts = [new Float32Array(positions), new Float32Array(positions), new Float32Array(texCoords),
        new Uint32Array(triangles), picture].map((part) => Buffer.from(part.buffer ?? part, part.byteOffset, part.byteLength));
    const views = [];
    let offset = 0;
    for (const part of parts) {
        views.push({ buffer: 0, byteOffset: offset, byteLength: part.length });
        offset += Math.ceil(part.length / 4) * 4;
    }
    const accessor = (view, componentType, count, type) => ({ bufferView: view, componentType, count, type });
    const json = Buffer.from(JSON.stringify({
        asset: { version: '2.0' },
        meshes: [{ primitives: [{ attributes: { POSITION: 0, NORMAL: 1, TEXCOORD_0: 2 }, indices: 3, mode: 4 }] }],
        accessors: [accessor(0, 5126, positions.length / 3, 'VEC3'), accessor(1, 5126, positions.length / 3, 'VEC3'),
            accessor(2, 5126, texCoords.length / 2, 'VEC2'), accessor(3, 5125, triangles.length, 'SCALAR')],
        images: [{ bufferView: 4, mimeType: 'image/bmp' }],
        bufferViews: views,
        buffers: [{ byteLength: offset }],
    }));
    const pad = (bytes, fill) => Buffer.concat([bytes, Buffer.alloc((4 - (bytes.length % 4)) % 4, fill)]);
    const jsonChunk = pad(json, 0x20);
    const binChunk = Buffer.concat(parts.map((part) => pad(part, 0)));
    const header = Buffer.alloc(12);
    header.writeUInt32LE(0x46546c67, 0);
    header.writeUInt32LE(2, 4);
    header.writeUInt32LE(12 + 8 + jsonChunk.length + 8 + binChunk.length, 8);
    const chunk = (type, bytes) => {
        const head = Buffer.alloc(8);
        head.writeUInt32LE(bytes.length, 0);
        head.writeUInt32LE(type, 4);
        return Buffer.concat([head, bytes]);
    };
    return { glb: Buffer.concat([header, chunk(0x4e4f534a, jsonChunk), chunk(0x004e4942, binChunk)]),
        triangleCount: triangles.length / 3 };
}

// The pixel where the sphere point at (longitude, latitude) lands, seen from above the north
// pole at the start distance 3: then the mesh's +X is to the right, +Y up and +Z towards the eye.
function overThePole(longitude, colatitude) {
    const [lon, colat] = [longitude, colatitude].map((degrees) => (degrees * Math.PI) / 180);
    const [x, y, z] = [Math.sin(colat) * Math.cos(lon), Math.sin(colat) * Math.sin(lon), Math.cos(colat)];
    const scale = size / 2 / tangent / (3 - z);
    return [size / 2 + x * scale, size / 2 - y * scale];
}

// Along circles round the pole: the longitude read back from each pixel's hue against the
// longitude of the point there. A latitude-longitude sphere squeezes every segment of its polar
// row towards the segment's middle, the more the nearer the pole.
const poleCircles = [3, 6, 9, 12];  // degrees from the pole, inside the polar row of both spheres
function poleErrors(rgba) {
    return poleCircles.map((colatitude) => {
        let sum = 0;
        let count = 0;
        for (let step = 0; step < 180; ++step) {
            const longitude = -180 + step * 2 + 1;
            const [px, py] = overThePole(longitude, colatitude);
            const at = (Math.floor(py) * size + Math.floor(px)) * 4;
            const hue = hueOf([rgba[at], rgba[at + 1], rgba[at + 2]]);
            const seen = hue - 180;
            const error = Number.isNaN(hue) ? 180 : Math.abs(((seen - longitude + 540) % 360) - 180);
            sum += error;
            count += 1;
        }
        return sum / count;
    });
}
// Measured at level 4 smooth (320 triangles) from a 2048x1024 picture, 3 to 12 degrees from the
// pole: 0.93, 0.53, 0.30 and 0.24 degrees on the globe, 4.57, 3.51, 2.51 and 1.40 on the
// latitude-longitude sphere of 16 x 11 segments (also 320 triangles).
const poleLimit = 1.5;
// The page reads a 1500 x 700 atlas at its own size, mipmapped by WebGL 2, where the viewer
// scales it to 1024 x 512 first: measured 1.80 / 0.84 / 1.18 of 255 from the viewer's frame, the
// disc's dark rim 0.87 px smaller.
const npotLimit = 2.5;
const npotDiscLimit = 1.2;

// The latitude and longitude under pixel (x, y) of the first frame, on the unit sphere.
function placeUnder(x, y) {
    const d = [((2 * x) / size - 1) * tangent, (1 - (2 * y) / size) * tangent, -1];
    const length = Math.hypot(...d);
    const [dx, dy, dz] = d.map((value) => value / length);
    // |o + t d| = 1 with o = (0, 0, 3), the eye seen from the sphere's centre
    const b = 3 * dz;
    const t = -b - Math.sqrt(b * b - 8);
    const [qx, qy, qz] = [t * dx, t * dy, 3 + t * dz];
    // The eye's x, y, z are the mesh's x, z and -y at the start.
    return { latitude: (Math.asin(qy) * 180) / Math.PI, longitude: (Math.atan2(-qz, qx) * 180) / Math.PI };
}
// The mesh of level 8 lies within 0.003 radii of the sphere; seen at a slant that moves a point by
// up to about 0.2 degrees.
const placeLimit = 0.3;

// The disc radius of a unit sphere at distance d in pixels, as gluPerspective(45) shows it.
const discRadius = (d) => ((size / 2) * Math.tan(Math.asin(1 / d))) / tangent;

async function main(work) {
    const mesh = ['--level', '8', '--smooth'];
    const exportTo = (name, ...args) => {
        run(exporter, [...args, '-o', path.join(work, name)]);
        return path.join(work, name);
    };
    const pngPage = exportTo('sphere_png.html', ...mesh, '--png', '--title', 'A globe & its <title>');
    const jpegPage = exportTo('sphere.html', ...mesh);
    const pngGlb = exportTo('sphere.glb', ...mesh);
    const jpegGlb = exportTo('sphere_jpeg.glb', ...mesh, '--jpeg', '90');
    const flatPage = exportTo('flat.html', '--level', '3', '--flat', '--no-wire');
    // An atlas whose sides are no powers of two, which the viewer's gluBuild2DMipmaps scales.
    run(makeAtlas, ['--size', '1500x700', path.join(work, 'npot.bmp')]);
    const npotPage = exportTo('npot.html', ...mesh, '--png', '--atlas', path.join(work, 'npot.bmp'));
    const flatGlb = exportTo('flat.glb', '--level', '3', '--no-wire', '--jpeg', '90');
    writePolePicture(path.join(work, 'pole.bmp'), 2048, 1024);
    const polePage = exportTo('pole.html', '--level', '4', '--smooth', '--no-wire', '--png', '--from', path.join(work, 'pole.bmp'));
    const latLon = latLonGlb(16, 11, fs.readFileSync(path.join(work, 'pole.bmp')));
    const latLonPage = path.join(work, 'latlon.html');
    fs.writeFileSync(latLonPage, withGlb(fs.readFileSync(polePage, 'utf8'), latLon.glb));

    // What is inside: the .glb of the same options, which the validator passes, and no address.
    for (const [page, glb] of [[pngPage, pngGlb], [jpegPage, jpegGlb], [flatPage, flatGlb]]) {
        const html = fs.readFileSync(page, 'utf8');
        const inside = glbOfPage(html);
        check(inside.equals(fs.readFileSync(glb)), `${path.basename(page)} holds ${path.basename(glb)} byte for byte`);
        // Playwright sees no data: or blob: loads, so the page is searched for them too.
        const address = html.match(/\b(https?|wss?|ftp|file|data|blob):|\b(src|href)=|\burl\(|@import|fetch\(|XMLHttpRequest/i);
        check(address === null, `${path.basename(page)} holds no address and loads none${address ? ` (found "${address[0]}")` : ''}`);
        // The one object URL is the saved picture's, handed to a download link.
        const objectUrls = html.split('createObjectURL').length - 1;
        check(objectUrls === 1 && /link\.download = [^\n]*\n[^\n]*link\.href = URL\.createObjectURL\(blob\)/.test(html),
            `${path.basename(page)}: the only object URL is the saved picture's download (${objectUrls})`);
        fs.writeFileSync(path.join(work, 'inside.glb'), inside);
        const report = JSON.parse(run(process.execPath, [validatorScript, validatorModules, path.join(work, 'inside.glb')]).stdout);
        check(report.issues.numErrors === 0 && report.issues.numWarnings === 0,
            `the glb inside ${path.basename(page)} passes the glTF validator (${report.issues.numErrors} errors, ` +
            `${report.issues.numWarnings} warnings)`);
    }
    const scriptBytes = fs.statSync(path.join(source, 'export', 'page', 'globe.js')).size +
        fs.statSync(path.join(source, 'export', 'page', 'globe.html')).size;
    check(scriptBytes <= 64 * 1024, `the page's own code is ${scriptBytes} bytes, at most 64 KB`);

    // The viewer's frames: the first, after D, after D twice, and with the page's JPEG as atlas.
    fs.writeFileSync(path.join(work, 'page_atlas.jpg'), (() => {
        const glb = glbOfPage(fs.readFileSync(jpegPage, 'utf8'));
        const json = glbJson(glb);
        const view = json.bufferViews[json.images[0].bufferView];
        const binStart = 20 + glb.readUInt32LE(12) + 8;
        return glb.subarray(binStart + view.byteOffset, binStart + view.byteOffset + view.byteLength);
    })());
    const shoot = (name, keys, args) => {
        run(path.join(source, 'tools', 'screenshot.sh'), [build, path.join(work, name), ...keys, '--', ...args]);
        return fs.readFileSync(path.join(work, name));
    };
    const viewerShots = {
        first: shoot('viewer.png', [], mesh),
        outlines: shoot('viewer_d.png', ['d'], mesh),
        points: shoot('viewer_dd.png', ['d', 'd'], mesh),
        jpeg: shoot('viewer_jpeg.png', [], [...mesh, '--atlas', path.join(work, 'page_atlas.jpg')]),
        npot: shoot('viewer_npot.png', [], [...mesh, '--atlas', path.join(work, 'npot.bmp')]),
    };

    // The page served too: the server answers for the page alone and counts anything else.
    const requests = [];
    const server = http.createServer((request, response) => {
        if (request.url === '/sphere_png.html') {
            response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
            response.end(fs.readFileSync(pngPage));
        } else {
            requests.push(`served ${request.url}`);
            response.writeHead(404);
            response.end();
        }
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const servedPage = `http://127.0.0.1:${server.address().port}/sphere_png.html`;

    const browser = await launchChromium(chromium);
    const decoder = await browser.newContext();
    const pixels = async (png) => (await picturePixels(decoder, png)).rgba;
    const viewer = {};
    for (const [name, png] of Object.entries(viewerShots)) {
        viewer[name] = await pixels(png);
    }

    // Every request but the page itself is refused and counted, in every context of the test.
    const pages = new Set([...[pngPage, jpegPage, polePage, latLonPage, flatPage, npotPage].map((file) => `file://${file}`), servedPage]);
    async function guardedContext(options = {}) {
        const context = await browser.newContext({ viewport: { width: size, height: size }, ...options });
        await context.route('**/*', (route) => {
            const url = route.request().url();
            if (route.request().isNavigationRequest() && pages.has(url.replace(/#.*/, ''))) {
                return route.continue();
            }
            requests.push(url);
            return route.abort();
        });
        context.on('request', (request) => {
            if (!pages.has(request.url().replace(/#.*/, ''))) {
                requests.push(request.url());
            }
        });
        return context;
    }
    async function open(context, file) {
        const page = await context.newPage();
        page.on('pageerror', (error) => check(false, `page error in ${path.basename(file)}: ${error.message}`));
        page.on('websocket', (socket) => requests.push(socket.url()));
        await page.goto(/^http:/.test(file) ? file : `file://${file}`);
        await page.waitForFunction(() => performance.getEntriesByName('globe-drawn').length > 0);
        return page;
    }
    // The frame after the page has drawn what the last event asked for.
    const frameOf = async (page) => {
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        return pixels(await page.screenshot());
    };
    // The viewer's overlay and the page's own text and buttons count in no comparison.
    const textBoxes = (page) => page.evaluate(() => ['facts', 'hints', 'place', 'buttons'].map((id) => {
        const box = document.getElementById(id).getBoundingClientRect();
        return [Math.floor(box.left) - 1, Math.floor(box.top) - 1, Math.ceil(box.right) + 1, Math.ceil(box.bottom) + 1];
    }));
    // The disc of a page opened at a view by its fragment.
    async function discAt(file, latitude, longitude, altitude, excluded) {
        const context = await guardedContext();
        const there = await open(context, `${file}#view=${latitude},${longitude},${altitude}`);
        const disc = discOf(await frameOf(there), size, size, excluded);
        await context.close();
        return disc;
    }
    const placeText = (page) => page.evaluate(() => document.getElementById('place').textContent);

    try {
        const context = await guardedContext();
        const page = await open(context, pngPage);
        const excluded = inBoxes([...viewerOverlay, ...(await textBoxes(page))]);
        check(await page.title() === 'A globe & its <title>', `--title is the page's title ("${await page.title()}")`);

        // The first frame, the PNG page against the viewer with the template, the JPEG page
        // against the viewer with the same JPEG.
        const viewerDisc = discOf(viewer.first, size, size, excluded);
        // The page opens clean, without the wire; D brings the viewer's first frame, the wire on it.
        const clean = await frameOf(page);
        await page.keyboard.press('d');
        const first = await frameOf(page);
        const wireApart = compare(clean, first, size, viewerDisc, excluded);
        check(wireApart.some((mean) => mean > 1), `the first frame has no wire: ${fixed(wireApart)} from the frame with it`);
        const wiredFrame = async (view) => {
            await view.keyboard.press('d');
            return frameOf(view);
        };
        const jpegView = await open(context, jpegPage);
        check(await jpegView.title() === 'sphere', `the title is the file's name by default ("${await jpegView.title()}")`);
        const npotView = await open(context, npotPage);
        for (const [name, frame, shot, limit, rimLimit] of [['PNG', first, viewer.first, meanLimit, discLimit],
            ['JPEG', await wiredFrame(jpegView), viewer.jpeg, meanLimit, discLimit],
            ['1500 x 700 atlas', await wiredFrame(npotView), viewer.npot, npotLimit, npotDiscLimit]]) {
            const disc = discOf(frame, size, size, excluded);
            const shotDisc = discOf(shot, size, size, excluded);
            const offset = Math.max(Math.abs(disc.x - shotDisc.x), Math.abs(disc.y - shotDisc.y),
                Math.abs(disc.radius - shotDisc.radius));
            check(offset <= rimLimit, `${name} page: the disc (${disc.x.toFixed(2)}, ${disc.y.toFixed(2)}) radius ` +
                `${disc.radius.toFixed(2)} is the viewer's (${shotDisc.x.toFixed(2)}, ${shotDisc.y.toFixed(2)}) ` +
                `radius ${shotDisc.radius.toFixed(2)} within ${rimLimit} px`);
            const means = compare(shot, frame, size, shotDisc, excluded);
            check(means.every((mean) => mean <= limit), `${name} page's first frame: mean absolute difference ` +
                `${fixed(means)} of 255 per channel from the viewer's, at most ${limit}`);
        }
        await jpegView.close();
        await npotView.close();
        const served = await open(context, servedPage);
        const servedMeans = compare(clean, await frameOf(served), size, viewerDisc, excluded);
        check(servedMeans.every((mean) => mean === 0), `served over http, the same first frame (${fixed(servedMeans)})`);
        await served.close();

        // The overlay's lines, with the counts of the mesh inside.
        const json = glbJson(fs.readFileSync(pngGlb));
        const indexCount = json.accessors[json.meshes[0].primitives[0].indices].count;
        const expectedFacts = ['Subdivision: 8', 'Radius: 1.000', 'Smooth: true', `Triangle Count: ${indexCount / 3}`,
            `Vertex Count: ${json.accessors[0].count}`, `Index Count: ${indexCount}`].join('\n');
        const facts = await page.evaluate(() => document.getElementById('facts').textContent);
        check(facts === expectedFacts, `the overlay shows ${JSON.stringify(facts)}`);

        // D: outlines of every triangle with the far side, then points, then the clean frame again.
        // Measured 0.39 for the outlines and 0.05 for the points; the far side left out would be 20.
        const modeLimit = 1.2;
        for (const [name, shot] of [['outlines', viewer.outlines], ['points', viewer.points]]) {
            await page.keyboard.press('d');
            const frame = await frameOf(page);
            const means = compare(shot, frame, size, viewerDisc, excluded);
            const againstFirst = compare(first, frame, size, viewerDisc, excluded);
            check(means.every((mean) => mean <= modeLimit) && againstFirst.some((mean) => mean > 2 * modeLimit),
                `D: ${name}, mean difference ${fixed(means)} from the viewer's ${name} (at most ${modeLimit}), ` +
                `${fixed(againstFirst)} from the first frame`);
        }
        await page.keyboard.press('D');
        const third = compare(clean, await frameOf(page), size, viewerDisc, excluded);
        check(third.every((mean) => mean === 0), `D a fourth time: the first frame again (${fixed(third)})`);

        // The latitude and longitude under the pointer, on the first frame and after an orbit.
        let worst = 0;
        for (const [x, y] of [[250, 250], [250, 100], [400, 250], [120, 380], [300, 200]]) {
            await page.mouse.move(x, y);
            const seen = parsePlace(await placeText(page));
            const expected = placeUnder(x, y);
            const apart = seen === null ? Infinity :
                Math.max(Math.abs(seen.latitude - expected.latitude), angleApart(seen.longitude, expected.longitude));
            worst = Math.max(worst, apart);
        }
        check(worst <= placeLimit, `the readout is the sphere's latitude and longitude under the pointer, ` +
            `within ${worst.toFixed(3)} degrees (at most ${placeLimit})`);
        await page.mouse.move(10, 10);
        check(await placeText(page) === '', 'off the globe the readout is empty');
        // A left drag 90 px to the right turns the far side (180 degrees) to the front.
        await page.mouse.move(200, 250);
        await page.mouse.down();
        await page.mouse.move(290, 250, { steps: 9 });
        await page.mouse.up();
        await page.mouse.move(250, 250);
        const behind = parsePlace(await placeText(page));
        check(behind !== null && Math.abs(behind.latitude) < placeLimit && angleApart(behind.longitude, 180) < placeLimit,
            `after a left drag of 90 px to the right the centre reads ${await placeText(page)}, latitude 0, longitude 180`);
        const turned = compare(clean, await frameOf(page), size, viewerDisc, excluded);
        check(turned.some((mean) => mean > 10), `the drag turned the frame (${fixed(turned)} from the first)`);

        // Zoom by parts of the altitude: a right drag 10 px up multiplies it by 1.01 ten times, a
        // wheel notch away by 1.15.
        await page.mouse.down({ button: 'right' });
        await page.mouse.move(250, 240, { steps: 5 });
        await page.mouse.up({ button: 'right' });
        // Each against the page opened at that altitude by its fragment.
        const far = discOf(await frameOf(page), size, size, excluded);
        const dragged = 2 * 1.01 ** 10;
        const farThere = await discAt(pngPage, 0, 180, dragged, excluded);
        check(Math.abs(far.radius - farThere.radius) <= discLimit && Math.abs(far.radius - discRadius(1 + dragged)) <= 3,
            `right drag 10 px up: disc radius ${far.radius.toFixed(2)}, at altitude ${dragged.toFixed(3)} ${farThere.radius.toFixed(2)}`);
        await page.mouse.wheel(0, 100);
        const wheeled = discOf(await frameOf(page), size, size, excluded);
        const notched = dragged * 1.15;
        const notchedThere = await discAt(pngPage, 0, 180, notched, excluded);
        check(Math.abs(wheeled.radius - notchedThere.radius) <= discLimit && wheeled.radius < far.radius - 10,
            `a wheel notch: disc radius ${wheeled.radius.toFixed(2)}, at altitude ${notched.toFixed(3)} ${notchedThere.radius.toFixed(2)}`);

        // T turns the globe slowly until pressed again.
        await page.keyboard.press('t');
        const turning = [await frameOf(page), await page.waitForTimeout(400), await frameOf(page)];
        await page.keyboard.press('t');
        const stopped = [await frameOf(page), await page.waitForTimeout(400), await frameOf(page)];
        check(compare(turning[0], turning[2], size, wheeled, excluded).some((mean) => mean > 0) &&
            compare(stopped[0], stopped[2], size, wheeled, excluded).every((mean) => mean === 0),
        'T turns the globe, and T again stops it');
        await page.close();

        // Over the north pole, reached by a drag of 90 px down, on the globe and on the
        // latitude-longitude sphere.
        let poleFrame = null;
        for (const [name, file, shouldPass] of [['the globe', polePage, true], [`a latitude-longitude sphere of ${latLon.triangleCount} triangles`, latLonPage, false]]) {
            const pole = await open(context, file);
            await pole.mouse.move(250, 200);
            await pole.mouse.down();
            await pole.mouse.move(250, 290, { steps: 9 });
            await pole.mouse.up();
            await pole.mouse.move(250, 250);
            const readout = parsePlace(await placeText(pole));
            const frame = await frameOf(pole);
            const errors = poleErrors(frame);
            if (shouldPass) {
                poleFrame = frame;
            }
            const passes = errors.every((error) => error <= poleLimit);
            check(passes === shouldPass && (!shouldPass || (readout !== null && Math.abs(readout.latitude - 90) < 1)),
                `over the pole of ${name}${shouldPass ? ` (readout ${await placeText(pole)})` : ''}: mean longitude error along circles ` +
                `${poleCircles.join(', ')} degrees from the pole ${fixed(errors)} degrees; the check ` +
                `${passes ? 'passes' : 'fails'} (limit ${poleLimit}), as it should`);
            if (failed()) {
                fs.writeFileSync(path.join(work, `pole_${shouldPass ? 'globe' : 'latlon'}.png`), await pole.screenshot());
            }
            await pole.close();
        }
        await context.close();

        // Touch: one finger orbits as the left button does, two zoom by their spread.
        const touch = await guardedContext({ hasTouch: true });
        const touchPage = await open(touch, polePage);
        const fingers = await touch.newCDPSession(touchPage);
        for (let step = 0; step <= 9; ++step) {
            await fingers.send('Input.dispatchTouchEvent', { type: step === 0 ? 'touchStart' : 'touchMove',
                touchPoints: [{ id: 0, x: 250, y: 200 + step * 10 }] });
        }
        await fingers.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        const touchedPole = await frameOf(touchPage);
        const byMouse = compare(poleFrame, touchedPole, size, { x: 250, y: 250, radius: 200 }, excluded);
        check(byMouse.every((mean) => mean === 0), `one finger 90 px down: the view over the pole that the mouse gave (${fixed(byMouse)})`);
        const pinchPage = await open(touch, pngPage);
        const pinchFingers = await touch.newCDPSession(pinchPage);
        for (let step = 0; step <= 5; ++step) {
            await pinchFingers.send('Input.dispatchTouchEvent', { type: step === 0 ? 'touchStart' : 'touchMove',
                touchPoints: [{ id: 0, x: 200 + step * 5, y: 250 }, { id: 1, x: 300 - step * 5, y: 250 }] });
        }
        await pinchFingers.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        const pinched = discOf(await frameOf(pinchPage), size, size, excluded);
        const pinchedThere = await discAt(pngPage, 0, -90, 4, excluded);
        check(Math.abs(pinched.radius - pinchedThere.radius) <= discLimit,
            `two fingers pinched from 100 to 50 px apart: twice the altitude, disc radius ${pinched.radius.toFixed(2)}, at altitude 4 ${pinchedThere.radius.toFixed(2)}`);
        await touch.close();

        // WebGL 1 without 32-bit indices draws the same frame.
        const webgl1 = await guardedContext();
        await webgl1.addInitScript(webgl1Only);
        const oldPage = await open(webgl1, pngPage);
        const webgl1Means = compare(clean, await frameOf(oldPage), size, viewerDisc, excluded);
        check(await oldPage.evaluate(() => !!document.getElementById('globe').getContext('webgl')) &&
            webgl1Means.every((mean) => mean <= 0.1), `WebGL 1 with 16-bit indices: ${fixed(webgl1Means)} from the first frame`);
        await webgl1.close();

        // A device that takes textures of at most 1024 texels a side: the 2048 x 1024 atlas is
        // scaled down, not left black.
        const small = await guardedContext();
        await small.addInitScript(() => {
            for (const type of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
                const original = type.prototype.getParameter;
                type.prototype.getParameter = function (name) {
                    return name === this.MAX_TEXTURE_SIZE ? 1024 : original.call(this, name);
                };
            }
        });
        const scaled = await frameOf(await open(small, pngPage));
        const scaledMeans = compare(clean, scaled, size, viewerDisc, excluded);
        const scaledDisc = discOf(scaled, size, size, excluded);
        check(Math.abs(scaledDisc.radius - viewerDisc.radius) <= discLimit && scaledMeans.every((mean) => mean <= 4),
            `MAX_TEXTURE_SIZE 1024: the globe drawn from the scaled atlas, ${fixed(scaledMeans)} from the first frame`);
        await small.close();
        check(requests.length === 0, `no request but the pages themselves: ${requests.length} ${requests.slice(0, 3).join(' ')}`);
    } finally {
        await browser.close();
        server.close();
    }

    // Without WebGL the page says so in one line.
    const bare = await launchChromium(chromium, ['--disable-3d-apis', '--disable-webgl']);
    try {
        const context = await bare.newContext({ viewport: { width: size, height: size } });
        const page = await context.newPage();
        await page.goto(`file://${pngPage}`);
        const line = await page.evaluate(() => {
            const failure = document.getElementById('failure');
            return failure && { text: failure.textContent, height: failure.getBoundingClientRect().height };
        });
        check(line !== null && /WebGL/.test(line.text) && !line.text.includes('\n') && line.height <= 15,
            `without WebGL the page says ${JSON.stringify(line && line.text)} in one line`);
    } finally {
        await bare.close();
    }
}

runTest('globe page test', 'polyorb-globe-', main);
