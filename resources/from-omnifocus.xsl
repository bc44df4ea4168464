<?xml version="1.0" encoding="UTF-8"?>
<!--
  The contents.xml of an OmniFocus database (either namespace version; only
  local names are looked at) as a Merrow exchange file. The source is flat:
  folders, tasks (a project is a task holding a "project" element) and
  contexts, linked by "idref" elements. The outline is rebuilt from those
  links: an "Inbox" task first, holding the tasks that belong nowhere, then
  the folders and the projects outside any folder, each level in rank
  order. Contexts become places. Items marked op="delete" are left out, and
  so are dropped projects with their tasks. Everything else of the source
  is ignored.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns="http://www.vantrell.com/ns/merrow-exchange/1"
    xmlns:xcal="urn:ietf:params:xml:ns:xcal"
    xmlns:date="http://exslt.org/dates-and-times"
    exclude-result-prefixes="date">

  <xsl:output method="xml" encoding="UTF-8" indent="yes"/>

  <!-- The items that exist, by identifier and by parent. -->
  <xsl:key name="task" match="/*/*[local-name() = 'task'][not(@op = 'delete')]" use="@id"/>
  <xsl:key name="folder" match="/*/*[local-name() = 'folder'][not(@op = 'delete')]" use="@id"/>
  <xsl:key name="context" match="/*/*[local-name() = 'context'][not(@op = 'delete')]"
           use="@id"/>
  <xsl:key name="task-in-task" match="/*/*[local-name() = 'task'][not(@op = 'delete')]"
           use="*[local-name() = 'task']/@idref"/>
  <xsl:key name="folder-in-folder" match="/*/*[local-name() = 'folder'][not(@op = 'delete')]"
           use="*[local-name() = 'folder']/@idref"/>
  <xsl:key name="project-in-folder" match="/*/*[local-name() = 'task'][not(@op = 'delete')]"
           use="*[local-name() = 'project']/*[local-name() = 'folder']/@idref"/>
  <xsl:key name="context-in-context"
           match="/*/*[local-name() = 'context'][not(@op = 'delete')]"
           use="*[local-name() = 'context']/@idref"/>

  <xsl:variable name="tasks" select="/*/*[local-name() = 'task'][not(@op = 'delete')]"/>
  <xsl:variable name="folders" select="/*/*[local-name() = 'folder'][not(@op = 'delete')]"/>
  <xsl:variable name="contexts" select="/*/*[local-name() = 'context'][not(@op = 'delete')]"/>

  <xsl:template match="/">
    <xsl:if test="not(*[local-name() = 'omnifocus'])">
      <xsl:message terminate="yes">not an OmniFocus database</xsl:message>
    </xsl:if>
    <!-- A task without a project or a parent, or whose parent is gone,
         would be lost anywhere else. -->
    <xsl:variable name="inbox"
        select="$tasks[not(*[local-name() = 'project'])]
                      [not(key('task', *[local-name() = 'task']/@idref))]"/>
    <merrow-exchange>
      <outline>
        <xsl:if test="$inbox">
          <task>
            <name>Inbox</name>
            <xsl:apply-templates select="$inbox" mode="task">
              <xsl:sort select="*[local-name() = 'rank']" data-type="number"/>
            </xsl:apply-templates>
          </task>
        </xsl:if>
        <xsl:apply-templates
            select="$folders[not(key('folder', *[local-name() = 'folder']/@idref))]
                    | $tasks[*[local-name() = 'project']]
                            [not(key('folder', *[local-name() = 'project']
                                               /*[local-name() = 'folder']/@idref))]"
            mode="item">
          <xsl:sort select="*[local-name() = 'rank']" data-type="number"/>
        </xsl:apply-templates>
      </outline>
      <xsl:if test="$contexts">
        <places>
          <xsl:apply-templates select="$contexts" mode="place">
            <xsl:sort select="*[local-name() = 'rank']" data-type="number"/>
          </xsl:apply-templates>
        </places>
      </xsl:if>
    </merrow-exchange>
  </xsl:template>

  <!-- A folder or a project, in folder order. -->
  <xsl:template match="*" mode="item">
    <xsl:choose>
      <xsl:when test="local-name() = 'folder'">
        <xsl:apply-templates select="." mode="folder"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:apply-templates select="." mode="task"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Templates match by mode alone: a pattern with a predicate would make
       libxslt count the item's siblings, and the source is one long list. -->
  <xsl:template match="*" mode="folder">
    <task>
      <name>
        <xsl:value-of select="*[local-name() = 'name']"/>
      </name>
      <xsl:apply-templates select="*[local-name() = 'note']" mode="note"/>
      <xsl:apply-templates select="key('folder-in-folder', @id) | key('project-in-folder', @id)"
                           mode="item">
        <xsl:sort select="*[local-name() = 'rank']" data-type="number"/>
      </xsl:apply-templates>
    </task>
  </xsl:template>

  <xsl:template match="*" mode="task">
    <xsl:variable name="status"
        select="string(*[local-name() = 'project']/*[local-name() = 'status'])"/>
    <xsl:if test="$status != 'dropped'">
      <task>
        <xsl:if test="normalize-space(*[local-name() = 'completed']) != '' or $status = 'done'">
          <xsl:attribute name="done">true</xsl:attribute>
        </xsl:if>
        <xsl:if test="*[local-name() = 'order'] = 'sequential'">
          <xsl:attribute name="subtasksInOrder">true</xsl:attribute>
        </xsl:if>
        <name>
          <xsl:value-of select="*[local-name() = 'name']"/>
        </name>
        <xsl:variable name="context"
            select="key('context', *[local-name() = 'context']/@idref)[1]"/>
        <xsl:if test="$context">
          <place name="{$context/*[local-name() = 'name']}"/>
        </xsl:if>
        <xsl:call-template name="due-date">
          <xsl:with-param name="due" select="string(*[local-name() = 'due'])"/>
          <xsl:with-param name="start" select="string(*[local-name() = 'start'])"/>
        </xsl:call-template>
        <xsl:apply-templates select="*[local-name() = 'note']" mode="note"/>
        <xsl:apply-templates select="key('task-in-task', @id)" mode="task">
          <xsl:sort select="*[local-name() = 'rank']" data-type="number"/>
        </xsl:apply-templates>
      </task>
    </xsl:if>
  </xsl:template>

  <!-- A context as a place: its child contexts are included in it. -->
  <xsl:template match="*" mode="place">
    <place name="{*[local-name() = 'name']}">
      <xsl:for-each select="key('context-in-context', @id)">
        <xsl:sort select="*[local-name() = 'rank']" data-type="number"/>
        <includes place="{*[local-name() = 'name']}"/>
      </xsl:for-each>
      <xsl:apply-templates select="*[local-name() = 'note']" mode="note"/>
      <xsl:variable name="location" select="*[local-name() = 'location']"/>
      <xsl:if test="number($location/@latitude) = number($location/@latitude)
                    and number($location/@longitude) = number($location/@longitude)">
        <location latitude="{number($location/@latitude)}"
                  longitude="{number($location/@longitude)}">
          <xsl:if test="number($location/@radius) = number($location/@radius)">
            <xsl:attribute name="radius">
              <xsl:value-of select="number($location/@radius)"/>
            </xsl:attribute>
          </xsl:if>
        </location>
      </xsl:if>
    </place>
  </xsl:template>

  <!-- A note of rich text: its paragraphs' text, a line each. -->
  <xsl:template match="*" mode="note">
    <xsl:variable name="paragraphs" select=".//*[local-name() = 'p']"/>
    <xsl:variable name="text">
      <xsl:choose>
        <xsl:when test="$paragraphs">
          <xsl:for-each select="$paragraphs">
            <xsl:if test="position() != 1">
              <xsl:text>&#10;</xsl:text>
            </xsl:if>
            <xsl:choose>
              <xsl:when test=".//*[local-name() = 'lit']">
                <xsl:for-each select=".//*[local-name() = 'lit']">
                  <xsl:value-of select="."/>
                </xsl:for-each>
              </xsl:when>
              <xsl:otherwise>
                <xsl:value-of select="normalize-space(.)"/>
              </xsl:otherwise>
            </xsl:choose>
          </xsl:for-each>
        </xsl:when>
        <xsl:otherwise>
          <xsl:value-of select="normalize-space(.)"/>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="string($text) != ''">
      <note>
        <xsl:value-of select="$text"/>
      </note>
    </xsl:if>
  </xsl:template>

  <!-- The due date, and a lead time from a start that lies before it. -->
  <xsl:template name="due-date">
    <xsl:param name="due"/>
    <xsl:param name="start"/>
    <xsl:variable name="dueDate">
      <xsl:call-template name="date-time">
        <xsl:with-param name="value" select="$due"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:if test="$dueDate != ''">
      <xsl:variable name="lead" select="date:seconds(normalize-space($due))
                                        - date:seconds(normalize-space($start))"/>
      <byDueDate dueDate="{$dueDate}">
        <xsl:if test="$lead &gt; 0">
          <xsl:attribute name="leadTime">
            <xsl:value-of select="concat('PT', floor($lead div 60), 'M')"/>
          </xsl:attribute>
        </xsl:if>
      </byDueDate>
    </xsl:if>
  </xsl:template>

  <!-- A date and time of the source as "YYYY-MM-DDTHH:MM:00": a time with a
       zone becomes UTC and keeps a final "Z"; one without stays local.
       Anything else gives nothing. -->
  <xsl:template name="date-time">
    <xsl:param name="value"/>
    <xsl:variable name="text" select="normalize-space($value)"/>
    <xsl:variable name="seconds" select="date:seconds($text)"/>
    <xsl:if test="$seconds = $seconds and substring($text, 11, 1) = 'T'">
      <xsl:variable name="zone" select="substring($text, 20)"/>
      <xsl:variable name="result">
        <xsl:choose>
          <xsl:when test="contains($zone, 'Z') or contains($zone, '+') or contains($zone, '-')">
            <xsl:value-of select="concat(substring(date:add('1970-01-01T00:00:00Z',
                                                            date:duration(floor($seconds))),
                                                   1, 16), ':00Z')"/>
          </xsl:when>
          <xsl:otherwise>
            <xsl:value-of select="concat(substring($text, 1, 16), ':00')"/>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:if test="translate(substring($result, 1, 4), '0123456789', '') = ''
                    and substring($result, 5, 1) = '-'">
        <xsl:value-of select="$result"/>
      </xsl:if>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
