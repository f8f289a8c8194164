// The exported sphere in a real browser: three.js's GLTFLoader in headless Chromium draws the
// .glb and the .gltf as they are, and the pictures are held against the viewer's own.
//   1. The viewer's first frame (its camera, light and material, level 8 smooth, the template
//      atlas) against the viewer's screenshot, pixel by pixel inside the sphere's disc.
//   2. From glTF's default front (camera on +Z, +Y up), with an atlas whose north cap is red and
//      south cap blue: red must be at the top of the disc and blue at the bottom.
// Usage: node browser_test.mjs BUILD_DIR SOURCE_DIR NODE_MODULES
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { boxColour, check, compare, discLimit, discOf, dominant, failed, fixed, inBoxes, launchChromium, meanLimit,
    run, runTest, skipWithoutModules, viewerOverlay, writeBmp } from './browser_support.mjs';

const [build, source, modules, exporter, makeAtlas] = process.argv.slice(2);
skipWithoutModules(modules);
const { chromium } = createRequire(path.join(modules, 'noop.js'))('playwright-core');
const here = path.join(source, 'tests', 'export', 'browser');

// An equirectangular picture: the north cap (above 40 degrees) red, the south cap blue, between
// them green with darker bands every 30 degrees of longitude.
function writePolarPicture(file, width, height) {
    writeBmp(file, width, height, (x, y) => {
        const latitude = 90 - ((y + 0.5) / height) * 180;
        if (latitude > 40) {
            return [230, 30, 30];
        }
        if (latitude < -40) {
            return [30, 30, 230];
        }
        return [40, Math.floor((x / width) * 12) % 2 ? 160 : 220, 40];
    });
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.glb': 'model/gltf-binary',
    '.gltf': 'model/gltf+json', '.bin': 'application/octet-stream', '.png': 'image/png' };

// The page and three.js from the source and the build, the files under /files/.
function serve(work) {
    const roots = [['/modules/', modules], ['/files/', work], ['/', here]];
    const server = http.createServer((request, response) => {
        const url = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        const [prefix, root] = roots.find(([start]) => url.startsWith(start));
        const file = path.join(root, path.normalize(url.slice(prefix.length)));
        fs.readFile(file, (error, data) => {
            if (error || !file.startsWith(root)) {
                response.writeHead(404);
                response.end();
                return;
            }
            response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
            response.end(data);
        });
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const underOverlay = inBoxes(viewerOverlay);

async function main(work) {
    const mesh = ['--level', '8', '--smooth'];
    run(path.join(source, 'tools', 'screenshot.sh'), [build, path.join(work, 'viewer.png'), '--', ...mesh]);
    writePolarPicture(path.join(work, 'polar_picture.bmp'), 720, 360);
    run(makeAtlas,
        ['--from', path.join(work, 'polar_picture.bmp'), '--size', '1024x512', path.join(work, 'polar_atlas.bmp')]);
    for (const extension of ['glb', 'gltf']) {
        run(exporter, [...mesh, '-o', path.join(work, `sphere.${extension}`)]);
        run(exporter, [...mesh, '--atlas', path.join(work, 'polar_atlas.bmp'), '-o', path.join(work, `polar.${extension}`)]);
    }

    const server = await serve(work);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const browser = await launchChromium(chromium);
    try {
        const page = await browser.newPage({ viewport: { width: 500, height: 500 } });
        page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
        await page.goto(`${origin}/page.html`);
        await page.waitForFunction(() => window.pageReady === true);

        const bytes = (base64) => Buffer.from(base64, 'base64');
        const shot = await page.evaluate((url) => window.picturePixels(url), '/files/viewer.png');
        check(shot.width === 500 && shot.height === 500, `the viewer's frame is 500 x 500 (${shot.width} x ${shot.height})`);
        const viewer = bytes(shot.pixels);
        const viewerDisc = discOf(viewer, 500, 500, underOverlay);

        for (const extension of ['glb', 'gltf']) {
            const frame = bytes(await page.evaluate((url) => window.drawViewerFrame(url), `/files/sphere.${extension}`));
            const disc = discOf(frame, 500, 500, underOverlay);
            const offset = Math.max(Math.abs(disc.x - viewerDisc.x), Math.abs(disc.y - viewerDisc.y),
                Math.abs(disc.radius - viewerDisc.radius));
            check(offset <= discLimit, `.${extension}: the disc (${disc.x.toFixed(2)}, ${disc.y.toFixed(2)}) radius ` +
                `${disc.radius.toFixed(2)} is the viewer's (${viewerDisc.x.toFixed(2)}, ${viewerDisc.y.toFixed(2)}) radius ` +
                `${viewerDisc.radius.toFixed(2)} within ${discLimit} px`);
            const means = compare(viewer, frame, 500, viewerDisc, underOverlay);
            check(means.every((mean) => mean <= meanLimit),
                `.${extension}: mean absolute difference ${fixed(means)} of 255 per channel, at most ${meanLimit}`);

            const front = bytes(await page.evaluate((url) => window.drawDefaultFront(url), `/files/polar.${extension}`));
            const polar = discOf(front, 500, 500, underOverlay);
            const top = boxColour(front, 500, polar.x, polar.y - 0.9 * polar.radius);
            const middle = boxColour(front, 500, polar.x, polar.y);
            const bottom = boxColour(front, 500, polar.x, polar.y + 0.9 * polar.radius);
            check(dominant(top) === 'red' && dominant(middle) === 'green' && dominant(bottom) === 'blue',
                `.${extension} from glTF's default front: north (red) at the top, the equator (green) in the middle, ` +
                `south (blue) at the bottom; seen ${dominant(top)}, ${dominant(middle)}, ${dominant(bottom)}`);
            if (failed()) {
                fs.writeFileSync(path.join(work, `frame_${extension}.rgba`), frame);
                fs.writeFileSync(path.join(work, `front_${extension}.rgba`), front);
            }
        }
    } finally {
        await browser.close();
        server.close();
    }
}

runTest('browser test', 'polyorb-browser-', main);
