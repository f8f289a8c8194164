// The tile pyramid's detail in the globe page. A page made from a pyramid (--tiles) holds this file
// before globe.js in its one script, and carries the pyramid's levels that fit its byte budget,
// each tile's JPEG or PNG bytes as base64 in an element of its own; in the filled mode globe.js
// then draws, instead of the exported mesh with its one atlas, the tiles that put about one texel
// on each screen pixel, as the desktop viewer does. docs/tiles.md tells the tiling: diamond d's point (u, v) lies on the
// sphere at normalize(b0 V0 + b1 V1 + b2 V2), b its barycentrics in the upper face (u + v < 1) or
// the lower, and tile (x, y) of level L holds its sample at s = (u M - 240 x + 8.5) / 256,
// t = (v M - 240 y + 8.5) / 256 with M = 240 * 2^L.
'use strict';

const polyorbTiles = (function () {
    const diamonds = 10;
    const tileSize = 256;
    const tileStep = 240;
    const border = 8;
    const cells = 16;  // a tile's patch is a grid of cells x cells of its lattice, each cut in two
    const textureBytes = (tileSize * tileSize * 4 * 4) / 3;  // RGBA with its mipmaps
    const textureBudget = 256 << 20;  // a test may set a smaller one, window.polyorbTileTextureBudget
    const patchesKept = 2048;  // patches (vertex buffers) kept for tiles out of view
    const decodingAtOnce = 4;

    // The tiles' vertex shader: the globe's light (globe.js's lightOf, put before it) on a smooth
    // sphere, whose normal is the position; the vertex's diamond point (u, v) comes in as texCoord
    // and texMap maps it into the tile drawn, the tile itself or an ancestor standing in for it.
    // Its fragment shader is the globe's.
    const tileVertex = `
attribute vec3 position;
attribute vec2 texCoord;
uniform mat4 projection;
uniform mat4 modelView;
uniform mat3 normalTurn;
uniform float radius;
uniform vec3 texMap;
varying vec4 lit;
varying vec2 atlasCoord;
void main() {
    lit = lightOf(normalTurn * position);
    atlasCoord = texCoord * texMap.x + texMap.yz;
    gl_Position = projection * modelView * vec4(position * radius, 1.0);
}`;
    const keyOf = (level, d, x, y) => `${level}/${d}/${x}/${y}`;
    const normalized = (p) => {
        const length = Math.hypot(p[0], p[1], p[2]);
        return [p[0] / length, p[1] / length, p[2] / length];
    };
    const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const angleBetween = (a, b) => Math.acos(Math.min(1, Math.max(-1, dot(a, b))));

    // facts.tiles: format, levels (their tiles numbered level by level, diamond by diamond, rows
    // top first), the diamonds' corners (u, v) = (0, 0), (1, 0), (0, 1), (1, 1) on the sphere.
    // From globe.js: litProgram compiles a vertex shader's main, given lightOf, with its lit
    // fragment shader; base64Bytes reads base64; redraw asks for a frame.
    function create(gl, facts, { litProgram, base64Bytes, redraw }) {
        const tiles = facts.tiles;
        const deepest = tiles.levels - 1;
        const type = tiles.format === 'png' ? 'image/png' : 'image/jpeg';
        // The shader is made once the page is parsed and the first frame (the mesh's) is shown.
        let shader = null;
        let radiusAt = null;
        let texMapAt = null;

        // Each tile's base64 is an element of its own in a template after the script, so that the
        // globe's first frame does not wait for the browser to read them all (the template's
        // content is inert: no style, no script to prepare), and nothing touches them before
        // that frame is on screen: their shader and decoding start once the page is parsed and
        // globe.js has called start, an animation frame after its first frame, so that neither
        // competes with that frame. A tile's text is read from the page each time it is decoded.
        let start;
        const shown = new Promise((resolve) => {
            start = () => requestAnimationFrame(() => setTimeout(resolve, 0));
        });
        const parsed = (document.readyState === 'loading'
            ? new Promise((resolve) => document.addEventListener('DOMContentLoaded', resolve)) : Promise.resolve())
            .then(() => shown);
        const indexOf = (level, d, x, y) => (diamonds * ((1 << (2 * level)) - 1)) / 3 +
            d * (1 << (2 * level)) + y * (1 << level) + x;
        const bytesOf = (level, d, x, y) => base64Bytes(document.getElementById('globe-tiles').content
            .getElementById(`globe-tile-${indexOf(level, d, x, y)}`).textContent);

        const corners = tiles.corners;
        // The sphere direction of diamond d's point (u, v).
        function directionOf(d, u, v) {
            const [top, right, left, bottom] = corners.slice(4 * d, 4 * d + 4);
            const [weights, points] = u + v <= 1 ? [[1 - u - v, u, v], [top, right, left]]
                : [[1 - v, 1 - u, u + v - 1], [right, left, bottom]];
            return normalized([0, 1, 2].map((axis) =>
                weights[0] * points[0][axis] + weights[1] * points[1][axis] + weights[2] * points[2][axis]));
        }

        // The grid's triangles, each cell cut along u + v = constant so that a diamond's diagonal
        // u + v = 1 runs on cell edges; then a skirt hanging from the patch's rim towards the
        // centre, which fills the cracks where a tile meets a neighbour of another level (whose
        // rim has fewer points on the sphere).
        const rimOrder = (a, b) => (b === 0 ? a : a === cells ? cells + b : b === cells ? 3 * cells - a : 4 * cells - b);
        const rim = [];
        for (let k = 0; k < cells; ++k) {
            rim.push([k, 0], [cells, k], [cells - k, cells], [0, cells - k]);
        }
        rim.sort(([a0, b0], [a1, b1]) => rimOrder(a0, b0) - rimOrder(a1, b1));
        const gridPoints = (cells + 1) * (cells + 1);
        const indexBuffer = (() => {
            const values = [];
            const at = (a, b) => b * (cells + 1) + a;
            for (let b = 0; b < cells; ++b) {
                for (let a = 0; a < cells; ++a) {
                    values.push(at(a, b), at(a + 1, b), at(a, b + 1), at(a + 1, b), at(a + 1, b + 1), at(a, b + 1));
                }
            }
            rim.forEach(([a, b], k) => {
                const [a1, b1] = rim[(k + 1) % rim.length];
                const [low, low1] = [gridPoints + k, gridPoints + ((k + 1) % rim.length)];
                values.push(at(a, b), at(a1, b1), low, at(a1, b1), low1, low);
            });
            const buffer = gl.createBuffer();
            gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, buffer);
            gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array(values), gl.STATIC_DRAW);
            return { buffer, count: values.length };
        })();
        const skirtDepth = 0.98;

        // A tile's place on the sphere: the direction of its centre, the angle that holds its patch
        // around it, its longest side as a chord, for the walk.
        const bounds = new Map();
        function boundsOf(level, d, x, y) {
            const key = keyOf(level, d, x, y);
            let found = bounds.get(key);
            if (!found) {
                const side = 1 << level;
                const point = (a, b) => directionOf(d, (x + a) / side, (y + b) / side);
                const centre = point(0.5, 0.5);
                const rim = [[0, 0], [1, 0], [0, 1], [1, 1], [0.5, 0], [0, 0.5], [1, 0.5], [0.5, 1]].map(([a, b]) => point(a, b));
                const reach = Math.max(...rim.map((p) => angleBetween(p, centre))) * 1.05 + 1e-6;
                const chord = (p, q) => Math.hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
                const longest = Math.max(chord(rim[0], rim[1]), chord(rim[0], rim[2]), chord(rim[1], rim[3]), chord(rim[2], rim[3]));
                found = { centre, reach, texel: longest / tileStep };
                bounds.set(key, found);
            }
            return found;
        }

        // Patches: a vertex buffer of position and diamond point per vertex, made when a tile is
        // first drawn.
        const patches = new Map();
        function patchOf(level, d, x, y) {
            const key = keyOf(level, d, x, y);
            let patch = patches.get(key);
            if (patch) {
                patches.delete(key);
            } else {
                const data = new Float32Array((gridPoints + rim.length) * 5);
                const steps = cells << level;  // exact: the grid's points are the same for every tile
                const pointAt = (a, b) => {
                    const u = (x * cells + a) / steps;
                    const v = (y * cells + b) / steps;
                    return [...directionOf(d, u, v), u, v];
                };
                for (let b = 0; b <= cells; ++b) {
                    for (let a = 0; a <= cells; ++a) {
                        data.set(pointAt(a, b), (b * (cells + 1) + a) * 5);
                    }
                }
                rim.forEach(([a, b], k) => {
                    const [px, py, pz, u, v] = pointAt(a, b);
                    data.set([px * skirtDepth, py * skirtDepth, pz * skirtDepth, u, v], (gridPoints + k) * 5);
                });
                patch = gl.createBuffer();
                gl.bindBuffer(gl.ARRAY_BUFFER, patch);
                gl.bufferData(gl.ARRAY_BUFFER, data, gl.STATIC_DRAW);
            }
            patches.set(key, patch);  // the most recently used last
            for (const [oldKey, old] of patches) {
                if (patches.size <= patchesKept) {
                    break;
                }
                gl.deleteBuffer(old);
                patches.delete(oldKey);
            }
            return patch;
        }

        // Decoded tiles, the least recently used first; level 0 stays, so that every tile has an
        // ancestor to stand in for it once level 0 is there.
        const textures = new Map();
        const failed = new Set();
        const decoding = new Set();
        let frameNumber = 0;
        let firstTiledFrame = 0;
        const pictureOptions = { colorSpaceConversion: 'none', premultiplyAlpha: 'none' };

        const budget = Math.min(textureBudget, Number(window.polyorbTileTextureBudget) || textureBudget);
        let decoded = 0;
        function keepWithinBudget() {
            for (const [key, entry] of textures) {
                if (textures.size * textureBytes <= budget) {
                    break;
                }
                if (entry.level > 0 && entry.used < frameNumber) {
                    gl.deleteTexture(entry.texture);
                    textures.delete(key);
                }
            }
        }

        function upload(picture) {
            const texture = gl.createTexture();
            gl.bindTexture(gl.TEXTURE_2D, texture);
            gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
            gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
            gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, picture);
            picture.close();
            gl.generateMipmap(gl.TEXTURE_2D);
            gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR);
            gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
            gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
            gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
            return texture;
        }

        // A tile decoded from its bytes off the page's thread, then uploaded; a test may slow each
        // decode by setting window.polyorbTileDecodeDelay (milliseconds) before the page loads.
        async function decode(level, d, x, y) {
            const key = keyOf(level, d, x, y);
            decoding.add(key);
            try {
                await parsed;
                const delay = Number(window.polyorbTileDecodeDelay) || 0;
                if (delay > 0) {
                    await new Promise((resolve) => setTimeout(resolve, delay));
                }
                const picture = await createImageBitmap(new Blob([bytesOf(level, d, x, y)], { type }), pictureOptions);
                if (gl.isContextLost()) {
                    picture.close();
                    return;
                }
                textures.set(key, { texture: upload(picture), level, used: frameNumber });
                decoded += 1;
                keepWithinBudget();
            } catch (error) {
                failed.add(key);  // its ancestor goes on standing in for it
            } finally {
                decoding.delete(key);
                redraw();
            }
        }
        parsed.then(() => {
            shader = litProgram(tileVertex);
            radiusAt = gl.getUniformLocation(shader.made, 'radius');
            texMapAt = gl.getUniformLocation(shader.made, 'texMap');
            for (let d = 0; d < diamonds; ++d) {
                decode(0, d, 0, 0);
            }
        }).catch((error) => console.warn(`The globe's tiles cannot be drawn (${error.message}); its atlas shows instead.`));

        const stats = { drawn: 0, standIns: 0, finest: -1, wanted: -1 };
        // Every tile then has an ancestor to stand in for it.
        const ready = () => shader !== null && textures.size > 0 &&
            [...Array(diamonds).keys()].every((d) => textures.has(keyOf(0, d, 0, 0)));

        // Draws the tiles of the view: for each diamond the quadtree from level 0, a tile left out
        // when it lies beyond the horizon or outside the frustum, split while its texels cover more
        // than a screen pixel, down to the deepest level embedded. True when it drew them all
        // (level 0 decoded).
        function draw(frameMatrices, pixelsHigh) {
            frameNumber += 1;
            firstTiledFrame = firstTiledFrame || frameNumber;
            const { projection, modelView, turn } = frameMatrices;
            const distance = -modelView[14];  // the camera's, from the centre, in radii
            // The camera in the sphere's frame, and the horizon's angle from below it.
            const eye = [turn[2] * distance, turn[6] * distance, turn[10] * distance];
            const below = normalized(eye);
            const horizon = Math.acos(1 / distance);
            const [fx, fy] = [projection[0], projection[5]];
            const planes = [[fx, 0], [-fx, 0], [0, fy], [0, -fy]].map(([a, b]) => {
                const length = Math.hypot(a, b, 1);
                return [a / length, b / length, 1 / length];
            });
            const pixelsPerRadius = (pixelsHigh / 2) * fy;
            const wanted = [];
            const visit = (level, d, x, y) => {
                const { centre, reach, texel } = boundsOf(level, d, x, y);
                if (angleBetween(centre, below) - reach > horizon) {
                    return;
                }
                // The cap's bounding ball in the eye's frame against the frustum's sides.
                const capRadius = reach >= Math.PI / 2 ? 1 : Math.sin(reach);
                const capCentre = reach >= Math.PI / 2 ? [0, 0, 0] : centre.map((c) => c * Math.cos(reach));
                const at = [0, 1, 2].map((row) => turn[row] * capCentre[0] + turn[4 + row] * capCentre[1] + turn[8 + row] * capCentre[2]);
                at[2] -= distance;
                if (planes.some(([a, b, c]) => a * at[0] + b * at[1] + c * at[2] > capRadius)) {
                    return;
                }
                const nearest = Math.max(1e-9, Math.hypot(eye[0] - centre[0], eye[1] - centre[1], eye[2] - centre[2]) - 2 * Math.sin(Math.min(reach, Math.PI) / 2));
                if (level < deepest && (texel * pixelsPerRadius) / nearest > 1) {
                    for (const [a, b] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
                        visit(level + 1, d, 2 * x + a, 2 * y + b);
                    }
                } else {
                    wanted.push([level, d, x, y]);
                }
            };
            for (let d = 0; d < diamonds; ++d) {
                visit(0, d, 0, 0);
            }

            // Each tile with its own texture, or its nearest decoded ancestor's over the same
            // sub-square; until level 0 is there the globe's own mesh shows.
            const drawList = [];
            const missing = [];
            for (const [level, d, x, y] of wanted) {
                let [l, ax, ay] = [level, x, y];
                let entry = textures.get(keyOf(l, d, ax, ay));
                if (!entry && !failed.has(keyOf(level, d, x, y))) {
                    missing.push([level, d, x, y]);
                }
                while (!entry && l > 0) {
                    [l, ax, ay] = [l - 1, ax >> 1, ay >> 1];
                    entry = textures.get(keyOf(l, d, ax, ay));
                }
                if (!entry) {
                    return false;
                }
                drawList.push({ level, d, x, y, entry, l, ax, ay });
            }
            missing.sort((a, b) => a[0] - b[0]);
            for (const tile of missing) {
                if (decoding.size >= decodingAtOnce) {
                    break;
                }
                if (!decoding.has(keyOf(...tile))) {
                    decode(...tile);
                }
            }

            gl.useProgram(shader.made);
            gl.uniformMatrix4fv(shader.projection, false, projection);
            gl.uniformMatrix4fv(shader.modelView, false, modelView);
            gl.uniformMatrix3fv(shader.normalTurn, false, [turn[0], turn[1], turn[2], turn[4], turn[5],
                turn[6], turn[8], turn[9], turn[10]]);
            gl.uniform1f(radiusAt, facts.radius);
            gl.uniform1i(shader.atlas, 0);
            gl.activeTexture(gl.TEXTURE0);
            gl.disableVertexAttribArray(1);
            // Skirts face every way; tiles past the horizon are left out by the walk.
            gl.disable(gl.CULL_FACE);
            gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, indexBuffer.buffer);
            stats.drawn = drawList.length;
            stats.standIns = 0;
            stats.finest = -1;
            stats.wanted = -1;
            for (const { level, d, x, y, entry, l, ax, ay } of drawList) {
                entry.used = frameNumber;
                const key = keyOf(l, d, ax, ay);
                textures.delete(key);
                textures.set(key, entry);  // the most recently used last
                stats.standIns += l < level ? 1 : 0;
                stats.finest = Math.max(stats.finest, l);
                stats.wanted = Math.max(stats.wanted, level);
                const steps = tileStep * (1 << l);
                gl.uniform3f(texMapAt, steps / tileSize, (border + 0.5 - tileStep * ax) / tileSize,
                    (border + 0.5 - tileStep * ay) / tileSize);
                gl.bindTexture(gl.TEXTURE_2D, entry.texture);
                gl.bindBuffer(gl.ARRAY_BUFFER, patchOf(level, d, x, y));
                gl.enableVertexAttribArray(0);
                gl.vertexAttribPointer(0, 3, gl.FLOAT, false, 20, 0);
                gl.enableVertexAttribArray(2);
                gl.vertexAttribPointer(2, 2, gl.FLOAT, false, 20, 12);
                gl.drawElements(gl.TRIANGLES, indexBuffer.count, gl.UNSIGNED_SHORT, 0);
            }
            gl.disableVertexAttribArray(2);
            gl.enable(gl.CULL_FACE);
            if (frameNumber === firstTiledFrame) {
                performance.mark('globe-tiles-drawn');
            }
            return true;
        }

        // What a test or a curious reader may ask: the tiles drawn in the last frame, how many
        // stood in by an ancestor, the finest level drawn and the finest wanted, the textures held
        // and their budget, the tiles decoded so far.
        const state = () => ({ ...stats, levels: tiles.levels, resident: textures.size,
            textureBytes: textures.size * textureBytes, budget, decoded, decoding: decoding.size });
        return { draw, ready, state, start };
    }

    return { create };
})();
