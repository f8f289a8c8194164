// The exported sphere in a real browser: three.js's GLTFLoader in headless Chromium draws the
// .glb and the .gltf as they are, and the pictures are held against the viewer's own.
//   1. The viewer's first frame (its camera, light and material, level 8 smooth, the template
//      atlas) against the viewer's screenshot, pixel by pixel inside the sphere's disc.
//   2. From glTF's default front (camera on +Z, +Y up), with an atlas whose north cap is red and
//      south cap blue: red must be at the top of the disc and blue at the bottom.
// Usage: node browser_test.mjs BUILD_DIR SOURCE_DIR NODE_MODULES
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const [build, source, modules, exporter, makeAtlas] = process.argv.slice(2);
const { chromium } = createRequire(path.join(modules, 'noop.js'))('playwright-core');
const here = path.join(source, 'tests', 'export', 'browser');

// Measured with the viewer under Xvfb (Mesa llvmpipe) against three.js in Chromium (SwiftShader),
// level 8 smooth, template atlas: 0.18 / 0.13 / 0.14 of 255 per channel, the rasterisers' own
// difference. The texture moved by half a texel to the east gives 1.16 / 0.55 / 0.76, turned
// upside down 33 / 26 / 32, the node's rotation left out 35 / 62 / 48. A limit of 0.5 on every
// channel is close to three times the rasterisers' difference and below each channel of the half
// texel.
const meanLimit = 0.5;
// The two rasterisers put the disc within 0.01 px of each other; a wrong camera distance or field
// of view moves its rim by pixels.
const discLimit = 0.5;

let failures = 0;
function check(condition, message) {
    console.log(`${condition ? 'ok  ' : 'FAIL'} ${message}`);
    if (!condition) {
        failures += 1;
    }
}

function run(program, args) {
    const result = spawnSync(program, args, { encoding: 'utf8' });
    if (result.status !== 0) {
        throw new Error(`${program} ${args.join(' ')} failed: ${result.stderr}${result.stdout}`);
    }
}

// A 24-bit BMP of an equirectangular picture: the north cap (above 40 degrees) red, the south cap
// blue, between them green with darker bands every 30 degrees of longitude.
function writePolarPicture(file, width, height) {
    const rowBytes = width * 3;
    const header = Buffer.alloc(54);
    header.write('BM', 0, 'ascii');
    header.writeUInt32LE(54 + rowBytes * height, 2);
    header.writeUInt32LE(54, 10);
    header.writeUInt32LE(40, 14);
    header.writeInt32LE(width, 18);
    header.writeInt32LE(height, 22);
    header.writeUInt16LE(1, 26);
    header.writeUInt16LE(24, 28);
    const pixels = Buffer.alloc(rowBytes * height);
    for (let y = 0; y < height; ++y) {
        const latitude = 90 - ((y + 0.5) / height) * 180;
        const row = (height - 1 - y) * rowBytes;  // bottom-up
        for (let x = 0; x < width; ++x) {
            const band = Math.floor((x / width) * 12) % 2;
            let rgb = [40, band ? 160 : 220, 40];
            if (latitude > 40) {
                rgb = [230, 30, 30];
            } else if (latitude < -40) {
                rgb = [30, 30, 230];
            }
            pixels[row + x * 3] = rgb[2];
            pixels[row + x * 3 + 1] = rgb[1];
            pixels[row + x * 3 + 2] = rgb[0];
        }
    }
    fs.writeFileSync(file, Buffer.concat([header, pixels]));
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

function findOnPath(names) {
    for (const folder of (process.env.PATH || '').split(':')) {
        for (const name of names) {
            const candidate = path.join(folder, name);
            if (fs.existsSync(candidate)) {
                return candidate;
            }
        }
    }
    throw new Error('chromium not found on PATH: run tools/install-deps.sh test');
}

// The viewer's text overlay: its six lines at the top left and two at the bottom, with a margin.
// Its top block reaches into the disc; those pixels count in neither picture.
const overlay = [[0, 0, 150, 86], [0, 470, 360, 500]];
const underOverlay = (x, y) => overlay.some(([x0, y0, x1, y1]) => x >= x0 && x < x1 && y >= y0 && y < y1);

// The pixels that are not the black clear, outside the overlay: their count as a disc's area and
// their centroid.
function discOf(rgba, width, height) {
    let count = 0;
    let sumX = 0;
    let sumY = 0;
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            const at = (y * width + x) * 4;
            if (underOverlay(x, y)) {
                continue;
            }
            if (Math.max(rgba[at], rgba[at + 1], rgba[at + 2]) > 8) {
                count += 1;
                sumX += x + 0.5;
                sumY += y + 0.5;
            }
        }
    }
    return { x: sumX / count, y: sumY / count, radius: Math.sqrt(count / Math.PI) };
}

// Mean absolute difference per channel inside the disc, two pixels in from its rim.
function compare(viewer, browser, width, disc) {
    const sums = [0, 0, 0];
    let count = 0;
    const inner = disc.radius - 2;
    for (let y = 0; y < width; ++y) {
        for (let x = 0; x < width; ++x) {
            if (underOverlay(x, y) || Math.hypot(x + 0.5 - disc.x, y + 0.5 - disc.y) > inner) {
                continue;
            }
            const at = (y * width + x) * 4;
            for (let c = 0; c < 3; ++c) {
                sums[c] += Math.abs(viewer[at + c] - browser[at + c]);
            }
            count += 1;
        }
    }
    return sums.map((sum) => sum / count);
}

// The mean colour of a 9 x 9 box.
function boxColour(rgba, width, cx, cy) {
    const sums = [0, 0, 0];
    for (let y = Math.round(cy) - 4; y <= Math.round(cy) + 4; ++y) {
        for (let x = Math.round(cx) - 4; x <= Math.round(cx) + 4; ++x) {
            for (let c = 0; c < 3; ++c) {
                sums[c] += rgba[(y * width + x) * 4 + c];
            }
        }
    }
    return sums.map((sum) => sum / 81);
}

const dominant = (rgb) => ['red', 'green', 'blue'][rgb.indexOf(Math.max(...rgb))];
const fixed = (values) => values.map((value) => value.toFixed(2)).join(' / ');

async function main() {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'polyorb-browser-'));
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
    const browser = await chromium.launch({
        executablePath: findOnPath(['chromium', 'chromium-browser']),
        headless: true,
        // The sandbox cannot start as root; everywhere else it stays on.
        chromiumSandbox: process.getuid() !== 0,
        args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync', '--use-angle=swiftshader',
            '--enable-unsafe-swiftshader', '--force-color-profile=srgb'],
    });
    try {
        const page = await browser.newPage({ viewport: { width: 500, height: 500 } });
        page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
        await page.goto(`${origin}/page.html`);
        await page.waitForFunction(() => window.pageReady === true);

        const bytes = (base64) => Buffer.from(base64, 'base64');
        const shot = await page.evaluate((url) => window.picturePixels(url), '/files/viewer.png');
        check(shot.width === 500 && shot.height === 500, `the viewer's frame is 500 x 500 (${shot.width} x ${shot.height})`);
        const viewer = bytes(shot.pixels);
        const viewerDisc = discOf(viewer, 500, 500);

        for (const extension of ['glb', 'gltf']) {
            const frame = bytes(await page.evaluate((url) => window.drawViewerFrame(url), `/files/sphere.${extension}`));
            const disc = discOf(frame, 500, 500);
            const offset = Math.max(Math.abs(disc.x - viewerDisc.x), Math.abs(disc.y - viewerDisc.y),
                Math.abs(disc.radius - viewerDisc.radius));
            check(offset <= discLimit, `.${extension}: the disc (${disc.x.toFixed(2)}, ${disc.y.toFixed(2)}) radius ` +
                `${disc.radius.toFixed(2)} is the viewer's (${viewerDisc.x.toFixed(2)}, ${viewerDisc.y.toFixed(2)}) radius ` +
                `${viewerDisc.radius.toFixed(2)} within ${discLimit} px`);
            const means = compare(viewer, frame, 500, viewerDisc);
            check(means.every((mean) => mean <= meanLimit),
                `.${extension}: mean absolute difference ${fixed(means)} of 255 per channel, at most ${meanLimit}`);

            const front = bytes(await page.evaluate((url) => window.drawDefaultFront(url), `/files/polar.${extension}`));
            const polar = discOf(front, 500, 500);
            const top = boxColour(front, 500, polar.x, polar.y - 0.9 * polar.radius);
            const middle = boxColour(front, 500, polar.x, polar.y);
            const bottom = boxColour(front, 500, polar.x, polar.y + 0.9 * polar.radius);
            check(dominant(top) === 'red' && dominant(middle) === 'green' && dominant(bottom) === 'blue',
                `.${extension} from glTF's default front: north (red) at the top, the equator (green) in the middle, ` +
                `south (blue) at the bottom; seen ${dominant(top)}, ${dominant(middle)}, ${dominant(bottom)}`);
            if (failures > 0) {
                fs.writeFileSync(path.join(work, `frame_${extension}.rgba`), frame);
                fs.writeFileSync(path.join(work, `front_${extension}.rgba`), front);
            }
        }
    } finally {
        await browser.close();
        server.close();
    }
    if (failures > 0) {
        console.log(`the pictures are kept in ${work} (500 x 500 RGBA)`);
        process.exit(1);
    }
    fs.rmSync(work, { recursive: true, force: true });
}

main().catch((error) => {
    console.error(`browser test failed: ${error.stack || error}`);
    process.exit(1);
});
