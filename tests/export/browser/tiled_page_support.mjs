// What the tiled page's tests share in Chromium and Firefox: the pyramid whose deepest level alone
// shows a pattern, the pattern's measure in a frame, and the hook that reads every frame for holes.
import fs from 'node:fs';
import path from 'node:path';
import { findOnPath, run } from './browser_support.mjs';

export const factsOf = (file) => JSON.parse(/id="globe-facts">([^<]*)</.exec(fs.readFileSync(file, 'utf8'))[1]);

// Luminance's standard deviation in the frame's middle, and the mean run of pixels on one side of
// the mean along its rows: a checkerboard's squares as the screen shows them.
export function patternOf(rgba, width) {
    const values = [];
    for (let y = 150; y < 350; ++y) {
        for (let x = 150; x < 350; ++x) {
            const at = (y * width + x) * 4;
            values.push(0.299 * rgba[at] + 0.587 * rgba[at + 1] + 0.114 * rgba[at + 2]);
        }
    }
    const mean = values.reduce((sum, value) => sum + value, 0) / values.length;
    const spread = Math.sqrt(values.reduce((sum, value) => sum + (value - mean) ** 2, 0) / values.length);
    let changes = 0;
    for (let n = 1; n < values.length; ++n) {
        changes += n % 200 !== 0 && (values[n] > mean) !== (values[n - 1] > mean) ? 1 : 0;
    }
    return { spread, run: (200 * 199) / Math.max(1, changes) };
}

// A pyramid of a flat grey 8192 x 4096 picture (deepest level 3) whose level 3 tiles are then
// replaced by a checkerboard of one-texel squares of that grey's mean: checker.orbtiles in work.
export function makeCheckerPyramid(work, makeAtlas) {
    const convert = findOnPath(['convert']);
    const inWork = (name) => path.join(work, name);
    run(convert, ['-size', '8192x4096', 'xc:#808080', inWork('grey.png')]);
    run(makeAtlas, ['--png', '--from', inWork('grey.png'), inWork('checker.orbtiles')]);
    run(convert, ['-size', '256x256', 'pattern:gray50', '+level', '25%,75%', '-type', 'TrueColor', inWork('check.png')]);
    run(findOnPath(['sqlite3']), [inWork('checker.orbtiles'),
        `UPDATE tiles SET tile_data = readfile('${inWork('check.png')}') WHERE zoom_level = 3`]);
    fs.rmSync(inWork('grey.png'));
    return inWork('checker.orbtiles');
}

// Run in the page: a draw hook, after the globe, that reads each frame in its own task and keeps
// in window.holeRecord the frames seen, the most background pixels inside the disc in one of
// them, and the frames in which ancestors stood in for tiles.
export function installHoleRecord() {
    const globe = window.polyorbGlobe;
    window.holeRecord = { frames: 0, holes: 0, standInFrames: 0 };
    let pixels = null;
    globe.drawHooks.push((gl, { projection, modelView }) => {
        const record = window.holeRecord;
        const [width, height] = [gl.drawingBufferWidth, gl.drawingBufferHeight];
        if (!pixels || pixels.length !== width * height * 4) {
            pixels = new Uint8Array(width * height * 4);
        }
        gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
        // The sphere's outline, 3 pixels in.
        const distance = -modelView[14];
        const radius = ((height / 2) * projection[5]) / Math.sqrt(distance * distance - 1) - 3;
        let holes = 0;
        for (let y = 0; y < height; ++y) {
            for (let x = 0; x < width; ++x) {
                const at = (y * width + x) * 4;
                if (Math.hypot(x + 0.5 - width / 2, y + 0.5 - height / 2) < radius &&
                    pixels[at] === 0 && pixels[at + 1] === 0 && pixels[at + 2] === 0) {
                    holes += 1;
                }
            }
        }
        record.frames += 1;
        record.holes = Math.max(record.holes, holes);
        record.standInFrames += globe.tiles().standIns > 0 ? 1 : 0;
    });
    return true;
}
