// The globe page's layers: the GeoJSON lines and points that polyorb-export cut into arcs on the
// sphere, the points' names as labels, and the graticule that G or the Grid button shows. It runs
// after globe.js and draws over the globe through the globe's draw hooks (window.polyorbGlobe).
(function () {
    'use strict';

    const globe = window.polyorbGlobe;
    if (!globe) {
        return;  // the globe could not start: its page says why
    }
    const { gl, redraw, radius } = globe;
    const layers = JSON.parse(document.getElementById('globe-layers').textContent);
    const encoded = atob(document.getElementById('globe-lines').textContent.trim());
    const bytes = new Uint8Array(encoded.length);
    for (let i = 0; i < encoded.length; ++i) {
        bytes[i] = encoded.charCodeAt(i);
    }
    // Three signed 16-bit numbers a point, the unit vector times 32767: the lines, the graticule,
    // its marked lines, then the points.
    const numbers = new DataView(bytes.buffer);
    const pointAt = (index) => [0, 1, 2].map((k) => numbers.getInt16((index * 3 + k) * 2, true) / 32767);
    // Just above the sphere, as the viewer draws them (geo_layers.h's layerLift).
    const lift = radius * 1.0005;

    let next = 0;
    const runs = (counts) => counts.map((count) => {
        const run = { first: next, count };
        next += count;
        return run;
    });
    const lines = runs(layers.lines);
    const graticule = runs(layers.graticule);
    const marked = runs(layers.marked);
    const firstPoint = next;

    const vertexSource = `
attribute vec3 position;
uniform mat4 projection;
uniform mat4 modelView;
uniform float lift;
uniform float pointSize;
void main() {
    gl_Position = projection * modelView * vec4(position * lift, 1.0);
    gl_PointSize = pointSize;
}`;
    const fragmentSource = `
precision mediump float;
uniform vec4 colour;
void main() {
    gl_FragColor = colour;
}`;
    const program = gl.createProgram();
    for (const [type, source] of [[gl.VERTEX_SHADER, vertexSource], [gl.FRAGMENT_SHADER, fragmentSource]]) {
        const shader = gl.createShader(type);
        gl.shaderSource(shader, source);
        gl.compileShader(shader);
        gl.attachShader(program, shader);
    }
    gl.bindAttribLocation(program, 0, 'position');
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
        throw new Error(gl.getProgramInfoLog(program));
    }
    const uniform = (name) => gl.getUniformLocation(program, name);
    const uniforms = { projection: uniform('projection'), modelView: uniform('modelView'), lift: uniform('lift'),
        pointSize: uniform('pointSize'), colour: uniform('colour') };
    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, bytes, gl.STATIC_DRAW);

    // Opaque colours, so that the lines and marks are known pixels: yellow lines, magenta marks,
    // a blue graticule with the equator and the date line brighter.
    const colours = { lines: [1, 1, 0, 1], points: [1, 0, 1, 1], graticule: [0.35, 0.55, 1, 1],
        marked: [0.75, 0.9, 1, 1] };

    // The labels: text in elements of their own, set as text, never as markup.
    const labelBox = document.createElement('div');
    document.body.appendChild(labelBox);
    const labels = layers.labels.map(([index, name]) => {
        const element = document.createElement('span');
        element.className = 'text label';
        element.textContent = name;
        element.style.display = 'none';
        labelBox.appendChild(element);
        return { element, at: pointAt(firstPoint + index) };
    });

    let showGraticule = false;
    function toggleGraticule() {
        showGraticule = !showGraticule;
        redraw();
    }
    const button = document.createElement('button');
    button.id = 'graticule';
    button.type = 'button';
    button.textContent = 'Grid';
    button.addEventListener('click', toggleGraticule);
    button.setAttribute('aria-label', 'Show or hide the graticule (G)');
    document.getElementById('buttons').append(button);
    window.addEventListener('keydown', (event) => {
        if (!event.ctrlKey && !event.metaKey && !event.altKey && (event.key === 'g' || event.key === 'G')) {
            toggleGraticule();
        }
    });

    // (m v) for a column-major 4 x 4 m and a point v.
    const apply = (m, v) => [0, 1, 2, 3].map((row) => m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row]);

    // Each label beside its mark, shown while the mark is on the side that faces the eye.
    function placeLabels(projection, modelView) {
        const rect = gl.canvas.getBoundingClientRect();
        for (const label of labels) {
            const surface = label.at.map((value) => value * lift);
            const eye = apply(modelView, surface);
            const centre = apply(modelView, [0, 0, 0]);
            const normal = [eye[0] - centre[0], eye[1] - centre[1], eye[2] - centre[2]];
            const facing = normal[0] * -eye[0] + normal[1] * -eye[1] + normal[2] * -eye[2] > 0;
            const clip = apply(projection, eye);
            const inside = clip[3] > 0 && [0, 1, 2].every((k) => Math.abs(clip[k]) <= clip[3]);
            if (!facing || !inside) {
                label.element.style.display = 'none';
                continue;
            }
            label.element.style.display = '';
            label.element.style.left = `${rect.left + ((clip[0] / clip[3] + 1) / 2) * rect.width + 5}px`;
            label.element.style.top = `${rect.top + ((1 - clip[1] / clip[3]) / 2) * rect.height - 6}px`;
        }
    }

    // Each kind of line as one draw of its segments' ends, so that many short lines cost one call;
    // where 16-bit indices cannot reach every point, a strip a line.
    const wideIndices = (typeof WebGL2RenderingContext !== 'undefined' && gl instanceof WebGL2RenderingContext) ||
        gl.getExtension('OES_element_index_uint') !== null;
    function segmentsOf(list) {
        if (list.length === 0 || (!wideIndices && next > 65536)) {
            return null;
        }
        const Indices = wideIndices ? Uint32Array : Uint16Array;
        const indices = new Indices(2 * list.reduce((sum, run) => sum + run.count - 1, 0));
        let at = 0;
        for (const { first, count } of list) {
            for (let i = first; i < first + count - 1; ++i) {
                indices[at++] = i;
                indices[at++] = i + 1;
            }
        }
        const elements = gl.createBuffer();
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, elements);
        gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, indices, gl.STATIC_DRAW);
        return { elements, count: indices.length, type: wideIndices ? gl.UNSIGNED_INT : gl.UNSIGNED_SHORT };
    }
    const segments = new Map([lines, graticule, marked].map((list) => [list, segmentsOf(list)]));
    function drawRuns(list, colour) {
        gl.uniform4fv(uniforms.colour, colour);
        const drawn = segments.get(list);
        if (drawn) {
            gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, drawn.elements);
            gl.drawElements(gl.LINES, drawn.count, drawn.type, 0);
            return;
        }
        for (const run of list) {
            gl.drawArrays(gl.LINE_STRIP, run.first, run.count);
        }
    }

    // A page without lines, points or labels draws nothing of its own until the grid is on, and
    // then spends nothing on its frames.
    const empty = lines.length === 0 && layers.points === 0 && labels.length === 0;
    globe.drawHooks.push((_, { projection, modelView }) => {
        if (empty && !showGraticule) {
            return;
        }
        gl.useProgram(program);
        gl.uniformMatrix4fv(uniforms.projection, false, projection);
        gl.uniformMatrix4fv(uniforms.modelView, false, modelView);
        gl.uniform1f(uniforms.lift, lift);
        gl.uniform1f(uniforms.pointSize, 6 * (window.devicePixelRatio || 1));
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.enableVertexAttribArray(0);
        gl.vertexAttribPointer(0, 3, gl.SHORT, true, 0, 0);
        if (showGraticule) {
            drawRuns(graticule, colours.graticule);
            drawRuns(marked, colours.marked);
        }
        drawRuns(lines, colours.lines);
        if (layers.points > 0) {
            gl.uniform4fv(uniforms.colour, colours.points);
            gl.drawArrays(gl.POINTS, firstPoint, layers.points);
        }
        placeLabels(projection, modelView);
    });
    redraw();
})();
