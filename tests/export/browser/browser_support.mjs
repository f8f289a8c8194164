// What the browser tests share: Debian's Chromium started as the tests need it, pictures as
// RGBA bytes, the sphere's disc in a frame and the differences the tests hold against their
// limits; the picture with a meridian and an equator, and their lines, for the layers' tests.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// Measured with the viewer under Xvfb (Mesa llvmpipe) against three.js in Chromium (SwiftShader),
// level 8 smooth, template atlas: 0.18 / 0.13 / 0.14 of 255 per channel, the rasterisers' own
// difference. The texture moved by half a texel to the east gives 1.16 / 0.55 / 0.76, turned
// upside down 33 / 26 / 32, the node's rotation left out 35 / 62 / 48. A limit of 0.5 on every
// channel is close to three times the rasterisers' difference and below each channel of the half
// texel.
export const meanLimit = 0.5;
// The two rasterisers put the disc within 0.01 px of each other; a wrong camera distance or field
// of view moves its rim by pixels.
export const discLimit = 0.5;

// The npm packages come from NodeTestModules, which is skipped where the registry cannot be
// reached; without them the test is skipped too (status 77), saying so in one line.
export function skipWithoutModules(...modules) {
    const missing = modules.filter((folder) => !fs.existsSync(path.join(path.dirname(folder), 'installed.lock')));
    if (missing.length > 0) {
        console.log(`skipped: no npm packages installed in ${missing.join(' and ')} (NodeTestModules says why)`);
        process.exit(77);
    }
}

let failures = 0;
export function check(condition, message) {
    console.log(`${condition ? 'ok  ' : 'FAIL'} ${message}`);
    if (!condition) {
        failures += 1;
    }
    return condition;
}
export const failed = () => failures > 0;

// Runs a test's body in a new folder of its own: the folder is kept for a look when a check
// failed or the body threw, and removed when all passed. An error ends the test in one line.
export function runTest(what, prefix, body) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    body(work).then(() => {
        if (failed()) {
            console.log(`the files are kept in ${work}`);
            process.exit(1);
        }
        fs.rmSync(work, { recursive: true, force: true });
    }, (error) => {
        console.error(`${what} failed: ${error.stack || error}`);
        process.exit(1);
    });
}

export function run(program, args) {
    const result = spawnSync(program, args, { encoding: 'utf8' });
    if (result.status !== 0) {
        throw new Error(`${program} ${args.join(' ')} failed: ${result.stderr}${result.stdout}`);
    }
    return result;
}

export function findOnPath(names) {
    for (const folder of (process.env.PATH || '').split(':')) {
        for (const name of names) {
            const candidate = path.join(folder, name);
            if (fs.existsSync(candidate)) {
                return candidate;
            }
        }
    }
    throw new Error(`${names[0]} not found on PATH: run tools/install-deps.sh test`);
}

// Headless Chromium with WebGL through SwiftShader. The closed network would otherwise fill the
// log with Chromium's own refused requests.
export function launchChromium(chromium, extraArgs = []) {
    return chromium.launch({
        executablePath: findOnPath(['chromium', 'chromium-browser']),
        headless: true,
        // The sandbox cannot start as root; everywhere else it stays on.
        chromiumSandbox: process.getuid() !== 0,
        args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync', '--use-angle=swiftshader',
            '--enable-unsafe-swiftshader', '--force-color-profile=srgb', ...extraArgs],
    });
}

// A 24-bit BMP of a picture given as a function of (x, y) to [r, g, b], top row first.
export function writeBmp(file, width, height, colourAt) {
    const rowBytes = Math.ceil((width * 3) / 4) * 4;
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
        const row = (height - 1 - y) * rowBytes;  // bottom-up
        for (let x = 0; x < width; ++x) {
            const rgb = colourAt(x, y);
            pixels[row + x * 3] = rgb[2];
            pixels[row + x * 3 + 1] = rgb[1];
            pixels[row + x * 3 + 2] = rgb[0];
        }
    }
    fs.writeFileSync(file, Buffer.concat([header, pixels]));
}

// A picture file's pixels as the browser decodes them, RGBA top row first, in a blank page of
// the given browser context (no address is loaded for it).
export async function picturePixels(context, bytes) {
    const page = await context.newPage();
    try {
        const result = await page.evaluate(async (base64) => {
            const binary = atob(base64);
            const data = new Uint8Array(binary.length);
            for (let i = 0; i < binary.length; ++i) {
                data[i] = binary.charCodeAt(i);
            }
            const image = await createImageBitmap(new Blob([data]),
                { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
            const canvas = document.createElement('canvas');
            canvas.width = image.width;
            canvas.height = image.height;
            const context2d = canvas.getContext('2d');
            context2d.drawImage(image, 0, 0);
            const rgba = context2d.getImageData(0, 0, image.width, image.height).data;
            let text = '';
            for (let i = 0; i < rgba.length; i += 0x8000) {
                text += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
            }
            return { width: image.width, height: image.height, pixels: btoa(text) };
        }, Buffer.from(bytes).toString('base64'));
        return { width: result.width, height: result.height, rgba: Buffer.from(result.pixels, 'base64') };
    } finally {
        await page.close();
    }
}

// The viewer's text overlay: its six lines at the top left and two at the bottom, with a margin.
// Its top block reaches into the disc; those pixels count in neither picture.
export const viewerOverlay = [[0, 0, 150, 86], [0, 470, 360, 500]];
export const inBoxes = (boxes) => (x, y) =>
    boxes.some(([x0, y0, x1, y1]) => x >= x0 && x < x1 && y >= y0 && y < y1);

// The pixels that are not the black clear, outside the excluded ones: their count as a disc's
// area and their centroid.
export function discOf(rgba, width, height, excluded) {
    let count = 0;
    let sumX = 0;
    let sumY = 0;
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            const at = (y * width + x) * 4;
            if (excluded(x, y)) {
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
export function compare(expected, seen, width, disc, excluded) {
    const sums = [0, 0, 0];
    let count = 0;
    const inner = disc.radius - 2;
    for (let y = 0; y < width; ++y) {
        for (let x = 0; x < width; ++x) {
            if (excluded(x, y) || Math.hypot(x + 0.5 - disc.x, y + 0.5 - disc.y) > inner) {
                continue;
            }
            const at = (y * width + x) * 4;
            for (let c = 0; c < 3; ++c) {
                sums[c] += Math.abs(expected[at + c] - seen[at + c]);
            }
            count += 1;
        }
    }
    return sums.map((sum) => sum / count);
}

// The mean colour of a 9 x 9 box.
export function boxColour(rgba, width, cx, cy) {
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

// How far apart two longitudes are, in degrees from 0 to 180.
export const angleApart = (a, b) => Math.abs(((a - b + 540) % 360) - 180);

// The readout's place, "12.34° N  56.78° W", as signed degrees; null for any other text.
export function parsePlace(text) {
    const match = text.match(/^([\d.]+)° ([NS])  ([\d.]+)° ([EW])$/);
    return match && { latitude: Number(match[1]) * (match[2] === 'S' ? -1 : 1),
        longitude: Number(match[3]) * (match[4] === 'W' ? -1 : 1) };
}

export const dominant = (rgb) => ['red', 'green', 'blue'][rgb.indexOf(Math.max(...rgb))];
export const fixed = (values) => values.map((value) => value.toFixed(2)).join(' / ');

// A page's init script: WebGL 1 only, without 32-bit indices, as on older devices.
export function webgl1Only() {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, options) {
        return type === 'webgl2' ? null : getContext.call(this, type, options);
    };
    const getExtension = WebGLRenderingContext.prototype.getExtension;
    WebGLRenderingContext.prototype.getExtension = function (name) {
        return name === 'OES_element_index_uint' ? null : getExtension.call(this, name);
    };
}

// The picture's two lines, 1.5 degrees each side: a red meridian and a blue equator.
const meridian = -60;
const bandHalf = 1.5;
export function writeBandPicture(file) {
    writeBmp(file, 1440, 720, (x, y) => {
        const latitude = 90 - ((y + 0.5) / 720) * 180;
        const longitude = ((x + 0.5) / 1440) * 360 - 180;
        if (Math.abs(latitude) <= bandHalf) {
            return [30, 30, 230];
        }
        return Math.abs(longitude - meridian) <= bandHalf ? [230, 30, 30] : [60, 60, 60];
    });
}
// A LineString along each band, within the front half of the first view (longitude -90).
export const bandLines = [
    { type: 'Feature', properties: { name: 'meridian' },
        geometry: { type: 'LineString', coordinates: [[meridian, -60], [meridian, 60]] } },
    { type: 'Feature', properties: null, geometry: { type: 'LineString', coordinates: [[-150, 0], [-30, 0]] } },
];

// The pixels of an RGBA frame that pass test, as [x, y].
export function pixelsOf(rgba, width, test) {
    const found = [];
    for (let at = 0; at < rgba.length; at += 4) {
        if (test(rgba[at], rgba[at + 1], rgba[at + 2])) {
            found.push([(at / 4) % width, Math.floor(at / 4 / width)]);
        }
    }
    return found;
}
export const isYellow = (r, g, b) => r > 200 && g > 200 && b < 80;
// The bands, lit down to dim red or blue near the rim.
const isBand = (r, g, b) => Math.max(r, b) > 1.4 * g + 3;

// Every line pixel of the frame with bandLines lies on a band of the frame of the same page
// without them, and the lines span most of the disc both ways.
export function checkLinesOnBands(browser, plain, drawn, width) {
    const yellow = pixelsOf(drawn, width, isYellow);
    const onBand = yellow.filter(([x, y]) => isBand(...plain.subarray((y * width + x) * 4, (y * width + x) * 4 + 3)));
    const columns = new Set(yellow.map(([x]) => x)).size;
    const rows = new Set(yellow.map(([, y]) => y)).size;
    check(columns > 200 && rows > 200 && onBand.length === yellow.length,
        `${browser}: the meridian and the equator: ${yellow.length} line pixels over ${columns} columns and ${rows} ` +
        `rows, ${onBand.length} of them on the picture's bands`);
    check(pixelsOf(plain, width, isYellow).length === 0, `${browser}: without --geojson no line is drawn`);
}
